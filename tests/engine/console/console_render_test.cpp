// The console and the frame meter drawn headless over the frame.
#include <gtest/gtest.h>

#include "engine/console/frame_meter_view.h"
#include "engine/console/log_console.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/render/render_system.h"
#include "engine/ui/event_system.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "tests/engine/ui/font_check.h"
#include "tests/engine/ui/headless_screen.h"
#include "tests/engine/ui/screen_check.h"

namespace engine::test {
namespace {

// Draws the log console and the frame meter on a headless screen and judges them by sampling and
// counting pixels. SetUp opens a 240 by 320 screen with a new scene; a test adds objects to it,
// steps the engine to draw a frame, then reads the pixels. A change shows only after another Step,
// so each check follows one.
class ConsoleRenderTest : public ::testing::Test {
protected:
    void SetUp() override { Open(240, 320); }
    void Open(int w, int h) {
        screen.Open(engine, w, h);
        scene = engine.CreateScene("console");
    }

    // White text does not count: its red passes, but its green and blue are over 120.
    static bool Reddish(const glm::ivec4& p) { return p.r > 180 && p.g < 120 && p.b < 120; }
    // Opaque black sums to 0, and the sum leaves out alpha.
    static bool Lit(const glm::ivec4& p) { return p.r + p.g + p.b > 30; }

    Engine engine;
    HeadlessScreen screen;
    Scene* scene = nullptr;
};

TEST_F(ConsoleRenderTest, ShowsLinesInLevelColoursOnlyWhileItsObjectIsActive) {
    GameObject* go = scene->CreateGameObject("DebugConsole");
    go->SetActive(false);  // as the start scene holds it
    auto* console = go->AddComponent<LogConsole>();
    // Logged while the object is inactive, yet expected on screen once it is active.
    for (int i = 0; i < 3; ++i) log::Error("something failed badly, number " + std::to_string(i));

    engine.Step(1 / 60.0f);
    EXPECT_FALSE(console->drewLastFrame());
    EXPECT_EQ(CountScreenPixels(Lit), 0);

    go->SetActive(true);
    engine.Step(1 / 60.0f);
    EXPECT_TRUE(console->drewLastFrame());
    EXPECT_GT(CountScreenPixels(Reddish), 20);  // error lines in red
    // The window covers the top of the screen, not the bottom.
    EXPECT_EQ(ScreenPixel(120, 10), glm::ivec4(0, 0, 0, 255));
    // ScreenPixel counts y from the bottom, so 300 of 320 is near the top.
    EXPECT_NE(ScreenPixel(120, 300), glm::ivec4(0, 0, 0, 255));

    // Errors filtered out: no red text left.
    console->filter().error = false;
    engine.Step(1 / 60.0f);
    EXPECT_LT(CountScreenPixels(Reddish), 5);

    // Folded: only a small button in the top-right corner.
    console->Toggle();
    engine.Step(1 / 60.0f);
    engine.Step(1 / 60.0f);
    EXPECT_EQ(ScreenPixel(20, 300), glm::ivec4(0, 0, 0, 255));
    EXPECT_GT(CountScreenPixels(Lit), 50);
    // A twentieth of the screen: 76800 pixels / 20 = 3840.
    EXPECT_LT(CountScreenPixels(Lit), 240 * 320 / 20);

    go->SetActive(false);
    engine.Step(1 / 60.0f);
    EXPECT_EQ(CountScreenPixels(Lit), 0);
}

TEST_F(ConsoleRenderTest, FrameMeterReadingSitsInTheTopLeftCornerAndTakesNoPresses) {
    // Replaces the screen and scene from SetUp, so the view must be created after this.
    Open(kPhoneWindowWidth, kPhoneWindowHeight);
    Text* text = CreateFrameMeterView(scene);
    ASSERT_TRUE(engine::test::DefaultFontInstalled());
    text->SetText("FPS: 61");
    engine.Step(1 / 60.0f);
    auto green = [](const glm::ivec4& p) { return p.g > 150 && p.r < 150 && p.b < 150; };
    EXPECT_GT(CountScreenPixels(green), 40);
    const UIRect r = text->rectTransform()->screenRect();
    EXPECT_LT(r.x, 10);
    // y grows upwards here, so a top edge near the window's height means the top of the screen.
    EXPECT_GT(r.yMax(), kPhoneWindowHeight - 10);
    std::vector<RaycastResult> hits;
    // Probes 5 in from the reading's left edge and 5 below its top; no hits means a press there is
    // not caught.
    EventSystem::RaycastScreen({r.x + 5, r.yMax() - 5}, hits);
    EXPECT_TRUE(hits.empty());
}

}  // namespace
}  // namespace engine::test
