// The input manager against the UI toolkit's real event system, through the adapter a default-made
// manager uses.
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "shell/input/event_system_ui.h"
#include "tests/shell/input/input_rig.h"

namespace {

using inputtest::Act;
using inputtest::Rig;

class EventSystemUiTest : public ::testing::Test {
protected:
    // Handing the adapter to Rig makes the engine's own canvas and event system decide what a
    // press hits. The false selects the mouse rather than touch.
    EventSystemUiTest() : rig(false, std::make_shared<EventSystemPointerUi>()) {
        engine::Scene* scene = rig.e.CreateScene("ui");
        engine::GameObject* canvasGo = scene->CreateGameObject("Canvas");
        canvasGo->AddComponent<engine::Canvas>();
        engine::GameObject* panelGo = scene->CreateGameObject("Panel");
        panelGo->transform()->SetParent(canvasGo->transform(), false);
        auto* rt = panelGo->GetOrAddComponent<engine::RectTransform>();
        // Anchors, pivot and position all at zero pin the 200 by 200 panel to the origin corner,
        // well away from the world point at 300, 700.
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({0, 0});
        rt->SetPivot({0, 0});
        rt->SetAnchoredPosition({0, 0});
        rt->SetSizeDelta({200, 200});
        panel = panelGo->AddComponent<engine::Image>();
        es = scene->CreateGameObject("EventSystem")->AddComponent<engine::EventSystem>();
        // The event system follows the same pointer as the input manager.
        es->SetPointerSource([] {
            engine::PointerState p;
            p.present = true;
            p.position = engine::Input::mousePosition();
            return p;
        });
        rig.Play({Act::Idle, {300, 700}});  // lays out the canvas
        // Read after the idle frame, since the rectangle is not laid out before it. The centre
        // comes from the screen rectangle, the space in which pointer positions are given.
        const engine::UIRect r = rt->screenRect();
        onPanel = {r.x + r.width / 2, r.y + r.height / 2};
    }

    Rig rig;
    engine::Image* panel = nullptr;
    engine::EventSystem* es = nullptr;
    engine::Vector2 onPanel;
    const engine::Vector2 world{300, 700};
};

TEST_F(EventSystemUiTest, PanelAndSelectionKeepPressesFromTheWorld) {
    // A press that starts on the panel is not tracked: it reports Up at once and nothing on
    // release, where a world press gives Down and then Click Up.
    EXPECT_EQ(rig.Play({Act::Down, onPanel}), "Up");
    EXPECT_EQ(rig.Play({Act::Up, onPanel}), "");
    EXPECT_EQ(rig.Play({Act::Down, world}), "Down");
    EXPECT_EQ(rig.Play({Act::Up, world}), "Click Up");

    // A selection blocks the press even with the pointer off the panel. Clearing it before the
    // release does not bring the press back.
    es->SetSelectedGameObject(panel->gameObject());
    EXPECT_EQ(rig.Play({Act::Down, world}), "Up");
    es->SetSelectedGameObject(nullptr);
    EXPECT_EQ(rig.Play({Act::Up, world}), "");

    // A target that does not take ray casts is not in the way.
    panel->SetRaycastTarget(false);
    EXPECT_EQ(rig.Play({Act::Down, onPanel}), "Down");
    EXPECT_EQ(rig.Play({Act::Up, onPanel}), "Click Up");
}

TEST_F(EventSystemUiTest, WithoutACurrentEventSystemThereIsNoUserInterfaceToHit) {
    // With the sole event system disabled none is current, so the panel no longer blocks although
    // it still lies under the pointer.
    es->SetEnabled(false);
    ASSERT_EQ(engine::EventSystem::current(), nullptr);
    EXPECT_EQ(rig.Play({Act::Down, onPanel}), "Down");
    EXPECT_EQ(rig.Play({Act::Up, onPanel}), "Click Up");
}

}  // namespace
