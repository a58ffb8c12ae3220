#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/engine.h"
#include "engine/ui/text.h"
#include "shell/diag/fps_updater.h"

TEST(FrameMeter, ReadsTheCeilingOfTheRateOverSixtyFrames) {
    struct Case {
        float frameTime;
        const char* reading;
    };
    const Case cases[] = {
        {1.0f / 48.0f, "FPS: 48"},  // sums to exactly 1.25 s
        {0.0625f, "FPS: 16"},
        {1.0f / 60.0f, "FPS: 61"},  // the float sum falls just under 1 s
        {0.02f, "FPS: 51"},
    };
    for (const Case& c : cases) {
        engine::Engine e;
        e.time().fixedDeltaTime = 0;
        engine::GameObject* go = engine::GameObject::Create("FPSCanvas");
        auto* text = go->AddComponent<engine::Text>();
        text->SetText("waiting");
        go->AddComponent<FpsUpdater>()->fpsText = text;
        for (int i = 0; i < 59; ++i) e.Step(c.frameTime);
        EXPECT_EQ(text->text(), "waiting");
        e.Step(c.frameTime);
        EXPECT_EQ(text->text(), c.reading) << c.frameTime;
        EXPECT_EQ(go->scene(), e.persistentScene());  // survives scene loads
    }
}

TEST(FrameMeter, AWindowWithNoGameTimeReadsZero) {
    engine::Engine e;
    engine::GameObject* go = engine::GameObject::Create("FPSCanvas");
    auto* text = go->AddComponent<engine::Text>();
    go->AddComponent<FpsUpdater>()->fpsText = text;
    e.time().timeScale = 0;
    for (int i = 0; i < 61; ++i) e.Step(0.02f);
    EXPECT_EQ(text->text(), "FPS: 0");
}

// A time scale close to zero leaves a window a tiny fraction of a second long; its rate is far beyond
// any integer type and must still read as the whole number it is.
TEST(FrameMeter, AnExtremelyShortWindowReadsItsWholeRate) {
    struct Case {
        float window;
        const char* reading;
    };
    const Case cases[] = {
        {1.25f, "FPS: 48"},
        {std::ldexp(1.0f, -100), "FPS: 76059036013693764089802192322560"},  // 60 * 2^100, exact in a float
        {std::numeric_limits<float>::denorm_min(), "FPS: inf"},             // 60 / window overflows
    };
    for (const Case& c : cases) EXPECT_EQ(FpsUpdater::Reading(c.window), c.reading) << c.window;
}
