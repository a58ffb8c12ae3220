// Tap picking in the main city: one ray per release, the collider's own object reported, only the layer
// "Default" within 40 units, whatever the user interface shows over it.
#include "shell/level/main_city_click.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "shell/input/event_system_ui.h"
#include "tests/shell/level/level_rig.h"

namespace leveltest {
namespace {

// The fixture holds two tappable buildings and two that must never be reported, each ruled out for
// one reason: Pool by its layer, Deep by its distance. A tap on either has to give an empty list,
// so a lost mask or range check shows up as an unexpected name.
class MainCityClickTest : public LevelTest {
protected:
    void SetUp() override {
        shop = Building("Shop", Vector3(-2, 0, 0));
        shop->AddComponent<engine::BoxCollider>();
        GameObject* tower = Building("Tower", Vector3(2, 0, 0));
        top = Building("Top", Vector3(0, 1, 0));
        // Passing false keeps (0, 1, 0) as the local position, so Top lands at world (2, 1, 0),
        // the point the first test aims at.
        top->transform()->SetParent(tower->transform(), false);
        top->AddComponent<engine::BoxCollider>();
        tower->AddComponent<engine::Rigidbody>()->SetIsKinematic(true);  // a body above changes nothing
        GameObject* pool = Building("Pool", Vector3(0, 0, 2));
        // Layer 4 is bit 16, and 16 & 1 is 0, so the mask of 1 leaves the pool out.
        pool->SetLayer(4);
        pool->AddComponent<engine::BoxCollider>();
        // Right below the camera, 45 units away.
        GameObject* deep = Building("Deep", Vector3(0, -35, -2));
        // The box is 1 high, so its top face is still about 44.5 units from the camera, past the
        // 40 allowed.
        deep->AddComponent<engine::BoxCollider>()->SetSize(Vector3(4, 1, 4));

        click = scene->CreateGameObject("MainCityClick")->AddComponent<MainCityClick>();
        click->BeginCheck([this](GameObject* go) { taps.push_back(go->Name()); });
        Steps(1);
    }
    GameObject* Building(const char* name, const Vector3& at) {
        GameObject* go = scene->CreateGameObject(name);
        go->transform()->SetPosition(at);
        return go;
    }
    // Plays one whole gesture and returns the names it reported. The list is cleared first, so
    // nothing from an earlier tap is counted. The pointer moves to the release point in the Hold
    // frame, so different points for down and up show which of them decides.
    std::vector<std::string> Tap(Vector2 down, Vector2 up) {
        taps.clear();
        Frame(Act::Down, down);
        EXPECT_TRUE(taps.empty()) << "reported on the press";
        Frame(Act::Hold, up);
        Frame(Act::Up, up);
        return taps;
    }

    GameObject* shop = nullptr;
    GameObject* top = nullptr;
    MainCityClick* click = nullptr;
    std::vector<std::string> taps;
};

TEST_F(MainCityClickTest, ReleaseReportsTheColliderUnderThePointer) {
    using V = std::vector<std::string>;
    EXPECT_EQ(MainCityClick::Instance.Get(), click);
    EXPECT_EQ(click->layerMask, 1);
    const Vector2 atShop = ScreenOf(shop), atTop = ScreenOf(Vector3(2, 1, 0));
    EXPECT_EQ(Tap(atShop, atShop), V{"Shop"});
    EXPECT_EQ(Tap(atShop, atTop), V{"Top"});  // where the finger lifts; the child, not the body
    EXPECT_EQ(Tap(atShop, ScreenOf(Vector3(0, 0, 2))), V{});     // another layer
    EXPECT_EQ(Tap(atShop, ScreenOf(Vector3(0, -35, -2))), V{});  // past 40 units

    UsePointer(true);
    Steps(1);
    // This gesture runs from Top to Shop, so an answer taken from the press point would read Top.
    EXPECT_EQ(Tap(atTop, atShop), V{"Shop"});

    click->EndCheck();
    EXPECT_EQ(Tap(atShop, atShop), V{});
}

TEST_F(MainCityClickTest, ReleaseOverThePanelStillReportsTheBuildingBehindIt) {
    GameObject* canvasGo = scene->CreateGameObject("Canvas");
    canvasGo->AddComponent<engine::Canvas>();
    GameObject* panel = scene->CreateGameObject("Panel");
    panel->transform()->SetParent(canvasGo->transform(), false);
    // The panel has to cover the shop's screen point, or there would be nothing in front of the
    // building.
    panel->GetOrAddComponent<engine::RectTransform>()->StretchToParent();
    panel->AddComponent<engine::Image>();
    scene->CreateGameObject("EventSystem")->AddComponent<engine::EventSystem>();
    // The input manager of a real boot, asking that event system.
    manager = std::make_unique<InputManager>(std::make_unique<MouseInput>(),
                                             std::make_shared<EventSystemPointerUi>());
    // The services get a plain pointer, so manager keeps ownership and must live as long as they
    // use it.
    services.inputManager = manager.get();
    Steps(1);
    std::vector<engine::RaycastResult> over;
    engine::EventSystem::RaycastScreen(ScreenOf(shop), over);
    // Proves that the interface really is hit at that point; without it the tap below could pass
    // with no panel in the way.
    ASSERT_FALSE(over.empty());
    EXPECT_EQ(Tap(ScreenOf(shop), ScreenOf(shop)), std::vector<std::string>{"Shop"});
}

// The newest component takes over Instance, and once it is destroyed Instance does not fall back
// to the older one, which is still alive.
TEST_F(MainCityClickTest, InstanceReadsAsNothingOnceItsComponentIsGone) {
    MainCityClick* second = scene->CreateGameObject("Second")->AddComponent<MainCityClick>();
    EXPECT_EQ(MainCityClick::Instance.Get(), second);
    engine.Destroy(second->gameObject());
    // Instance is read only after a step, so the test promises nothing about its value between
    // Destroy and that step.
    Steps(1);
    EXPECT_EQ(MainCityClick::Instance.Get(), nullptr);
}

}  // namespace
}  // namespace leveltest
