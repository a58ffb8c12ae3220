// The pictures and sounds the pack step generates: each is a file the client can read, and none came
// out empty or solid (a drawing whose distances have the wrong sign fills or empties the whole picture).
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <set>

#include "engine/audio/audio_clip.h"
#include "tools/figure/generated.h"

namespace {

TEST(GeneratedContent, PicturesAreShapesOnATransparentGround) {
    for (const std::string& name : demo::PictureNames()) {
        SCOPED_TRACE(name);
        auto png = demo::Generate(name);
        ASSERT_TRUE(png);
        int w = 0, h = 0, n = 0;
        stbi_uc* px = stbi_load_from_memory(png->data(), static_cast<int>(png->size()), &w, &h, &n, 4);
        ASSERT_NE(px, nullptr) << stbi_failure_reason();
        int opaque = 0, clear = 0;
        for (int i = 0; i < w * h; ++i) {
            opaque += px[4 * i + 3] == 255;
            clear += px[4 * i + 3] == 0;
        }
        auto alpha = [&](int x, int y) { return px[4 * (y * w + x) + 3]; };
        EXPECT_EQ(std::min(alpha(0, 0), alpha(w - 1, h - 1)), 0)
            << "a corner of the rounded shape is painted";
        EXPECT_GT(opaque, w * h / 10);
        EXPECT_GT(clear, 0);
        stbi_image_free(px);
    }
}

TEST(GeneratedContent, SoundsAreMonoClipsOfTheirLength) {
    struct Case {
        const char* name;
        float seconds;
    };
    const Case cases[] = {{"pick.wav", 0.1f},
                          {"clear.wav", 0.6f},
                          {"win.wav", 1.6f},
                          {"lose.wav", 1.1f},
                          {"level_bgm.wav", 4.8f}};
    EXPECT_EQ(demo::SoundNames().size(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto wav = demo::Generate(c.name);
        ASSERT_TRUE(wav);
        auto clip = engine::AudioClip::Decode(std::as_bytes(std::span(*wav)), c.name);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->channels(), 1);
        EXPECT_NEAR(clip->length(), c.seconds, 0.001f);
        int peak = 0;
        for (std::int16_t s : clip->data()) peak = std::max(peak, std::abs(static_cast<int>(s)));
        EXPECT_GT(peak, 10000);
    }
    // The music loops: its last sample leads into its first without a click.
    const auto bytes = *demo::Generate("level_bgm.wav");
    auto music = engine::AudioClip::Decode(std::as_bytes(std::span(bytes)), "music");
    auto d = music->data();
    EXPECT_LT(std::abs(d.front() - d.back()), 2500);
}

TEST(GeneratedContent, EveryNameIsGeneratedOnce) {
    std::set<std::string> seen;
    for (const std::string& name : demo::GeneratedNames()) {
        EXPECT_TRUE(seen.insert(name).second) << name;
        EXPECT_TRUE(demo::Generate(name)) << name;
    }
    EXPECT_FALSE(demo::Generate("nothing.png"));
}

}  // namespace
