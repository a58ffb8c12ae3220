// The command line: what each option leaves for the run, the headless run's own frame limit, and
// the exit codes of --help and of values the options refuse.
#include "app/options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/phone_profiles.h"
#include "engine/platform/screen.h"
#include "engine/platform/window.h"

namespace {

// A file that exists, for the options that want one.
std::string SomeFile() {
    const auto path = std::filesystem::temp_directory_path() / "vok-options-test.rec";
    std::ofstream(path) << "{}\n";
    return path.string();
}

std::optional<int> Parse(std::vector<std::string> args, AppOptions& o) {
    args.insert(args.begin(), "vok");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return ParseOptions(static_cast<int>(argv.size()), argv.data(), o);
}

TEST(AppOptions, AHeadlessRunStopsByItselfUnlessItTakesAScreenshotOrIsToldWhen) {
    struct Case {
        std::vector<std::string> args;
        std::uint64_t frames;
    };
    const Case cases[] = {
        {{}, 0},
        {{"--headless"}, 600},
        {{"--headless", "--frames", "300"}, 300},
        {{"--headless", "--screenshot", "shot.png"}, 0},  // the shot ends the run
    };
    for (const Case& c : cases) {
        AppOptions o;
        EXPECT_EQ(Parse(c.args, o), std::nullopt);
        EXPECT_EQ(o.frames, c.frames) << ::testing::PrintToString(c.args);
    }

    AppOptions o;
    ASSERT_EQ(
        Parse({"--host", "jvm", "--scripts", "game/lua", "--touch", "--fps", "30", "--quit-on-takeover"}, o),
        std::nullopt);
    EXPECT_EQ(o.host, "jvm");
    EXPECT_EQ(o.scripts, "game/lua");
    EXPECT_TRUE(o.touch);
    EXPECT_DOUBLE_EQ(o.fps, 30);
    EXPECT_TRUE(o.quitOnTakeover);

    AppOptions tests;  // the script tests run headless whatever else is asked
    ASSERT_EQ(Parse({"--test", "tests/lua", "--test-filter", "level"}, tests), std::nullopt);
    EXPECT_TRUE(tests.headless);
    EXPECT_EQ(tests.test, "tests/lua");
    EXPECT_EQ(tests.testFilter, "level");
}

TEST(AppOptions, HelpEndsTheRunWellAndARefusedValueBadly) {
    AppOptions o;
    EXPECT_EQ(Parse({"--help"}, o), 0);
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"--host", "android"},
                                                {"--fps", "0"},
                                                {"--bogus"},
                                                {"--test-filter", "level"},
                                                {"--profile", "flip-phone"},
                                                {"--record", "a.rec", "--replay", SomeFile()},
                                                {"--replay", "no/such/recording.rec"}}) {
        AppOptions refused;
        auto code = Parse(bad, refused);
        ASSERT_TRUE(code.has_value()) << ::testing::PrintToString(bad);
        EXPECT_NE(*code, 0) << ::testing::PrintToString(bad);
    }
}

// Each profile is a screen the window can have: a size the window takes, and a safe area inside it that
// keeps the notch and bars out. What the command line says itself wins over the profile.
TEST(AppOptions, APhoneProfileGivesItsWindowSafeAreaAndTouchUnlessTheCommandLineSaysOtherwise) {
    struct Case {
        const char* name;
        const char* window;
        const char* safeArea;
    };
    const Case cases[] = {
        {"classic", "432x768", "0,0,432,768"},    {"compact", "360x640", "0,0,360,640"},
        {"notch", "432x936", "0,16,432,888"},     {"punch-hole", "432x960", "0,0,432,932"},
        {"home-bar", "468x1013", "0,41,468,916"}, {"tablet", "614x819", "0,0,614,795"},
    };
    ASSERT_EQ(PhoneProfiles().size(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppOptions o;
        ASSERT_EQ(Parse({"--profile", c.name}, o), std::nullopt);
        EXPECT_EQ(o.windowSize, c.window);
        EXPECT_EQ(o.safeArea, c.safeArea);
        EXPECT_TRUE(o.touch);
        const auto size = engine::ParseWindowSize(o.windowSize);
        const auto safe = engine::ParseScreenRect(o.safeArea);
        ASSERT_TRUE(size && safe);
        EXPECT_GE(safe->x, 0);
        EXPECT_GE(safe->y, 0);
        EXPECT_LE(safe->x + safe->width, static_cast<float>(size->first));
        EXPECT_LE(safe->y + safe->height, static_cast<float>(size->second));
    }
    AppOptions o;
    ASSERT_EQ(Parse({"--profile", "notch", "--window", "1080x2340"}, o), std::nullopt);
    EXPECT_EQ(o.windowSize, "1080x2340");
    EXPECT_EQ(o.safeArea, "0,16,432,888");
}

TEST(AppOptions, AReplayRunsHeadlessForAsManyFramesAsItsRecordingHas) {
    AppOptions o;
    ASSERT_EQ(Parse({"--replay", SomeFile(), "--seed", "7"}, o), std::nullopt);
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 0u);
    EXPECT_EQ(o.seed, 7u);
    AppOptions r;
    ASSERT_EQ(Parse({"--record", "run.rec", "--headless"}, r), std::nullopt);
    EXPECT_EQ(r.record, "run.rec");
    EXPECT_EQ(r.frames, 600u);
    EXPECT_FALSE(r.seed.has_value());
}

}  // namespace
