// TryParseHtmlString's accepted forms and names against what it refuses, and RandomDir's lengths.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/core/engine.h"
#include "shell/ui/game_utils_color.h"
#include "shell/ui/game_utils_random.h"

namespace {

using engine::Color;

// Checks colour parsing by exact equality, each channel being a byte divided by 255, and random
// directions by their length within a tolerance. The parser needs no engine, while RandomDir draws
// from the live engine's generator, so its tests control whether one exists.
TEST(TryParseHtmlString, HexFormsAndNames) {
    // Short forms double each digit: the last 8 of "#0f08" becomes 0x88, 136 of 255. Forms without
    // alpha are opaque, and letter case does not matter in digits or names.
    const std::pair<const char*, Color> cases[] = {
        {"#F00", Color(1, 0, 0, 1)},
        {"#0f08", Color(0, 1, 0, 0x88 / 255.0f)},
        {"#3366CC", Color(0x33 / 255.0f, 0x66 / 255.0f, 0xCC / 255.0f, 1)},
        {"#3366cc80", Color(0x33 / 255.0f, 0x66 / 255.0f, 0xCC / 255.0f, 0x80 / 255.0f)},
        {"#00000000", Color(0, 0, 0, 0)},
        {"red", Color(1, 0, 0, 1)},
        {"White", Color(1, 1, 1, 1)},
        {"ORANGE", Color(1, 0xA5 / 255.0f, 0, 1)},
        {"grey", Color(0x80 / 255.0f, 0x80 / 255.0f, 0x80 / 255.0f, 1)},
        {"cyan", Color(0, 1, 1, 1)},
    };
    for (const auto& [text, colour] : cases) EXPECT_EQ(GameUtils::TryParseHtmlString(text), colour) << text;
}

TEST(TryParseHtmlString, AnythingElseIsAllZero) {
    // The last text has six bytes after the mark, the length of a full colour, but none is a hex
    // digit. A refusal equals the result for "#00000000", so callers can't tell the two apart.
    for (const char* text : {"", "#", "#12", "#12345", "#1234567", "#123456789", "#GG0000", "FF0000", " red",
                             "red ", "#F00 ", "reddish", "rgb(255,0,0)", "#\xC3\xA9\xC3\xA9\xC3\xA9"})
        EXPECT_EQ(GameUtils::TryParseHtmlString(text), Color(0, 0, 0, 0)) << text;
}

TEST(RandomDir, AlwaysLengthOneAndZeroOnlyWithoutADirection) {
    engine::Engine engine;
    // A fixed seed makes every run draw the same directions.
    engine.random().Seed(7);
    // Both signs of x must turn up, so a constant direction would fail despite its correct length.
    bool left = false, right = false;
    for (int i = 0; i < 2000; ++i) {
        const engine::Vector2 d = GameUtils::RandomDir();
        ASSERT_NEAR(glm::length(d), 1.0f, 1e-5f) << i;
        (d.x < 0 ? left : right) = true;
    }
    EXPECT_TRUE(left && right);
    EXPECT_EQ(GameUtils::DirectionOf({0, 0}), engine::Vector2(0, 0));
    // A length of 0.000005 counts as no direction, while the next line's, about 0.000028, is
    // scaled up to one.
    EXPECT_EQ(GameUtils::DirectionOf({0.000005f, 0}), engine::Vector2(0, 0));
    EXPECT_NEAR(glm::length(GameUtils::DirectionOf({0.00002f, -0.00002f})), 1.0f, 1e-6f);
}

TEST(RandomDir, WithoutAnEngineSaysSo) {
    // The engine of the test above was a local and is gone, so there is no generator to draw from.
    EXPECT_THROW(GameUtils::RandomDir(), std::logic_error);
}

}  // namespace
