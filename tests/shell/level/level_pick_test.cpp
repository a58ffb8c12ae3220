// Picking through the generator: the pointer's raw source, a ray from the main camera, the selection with
// highlight and lift, and the click reported on release, for a mouse and for a finger.
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "tests/shell/level/level_rig.h"

namespace leveltest {
namespace {

// Plays scripted pointer frames against a generator with two pickable cubes and checks what is
// selected, how it looks and which id is reported. SetUp grows both objects, lets them settle and
// then registers a callback that appends ids to clicks, so each test starts with picking armed and
// nothing selected. Frame pushes one pointer state and steps the engine once, so expectations
// after it see that frame's result. Tests press before they hold or release, and observe the
// outcome through the selection, the shader, the body's kinematic flag and its height.
class LevelPickTest : public LevelTest {
protected:
    void SetUp() override {
        Generator();
        // A floor 8 wide: the camera sees past its edge, where a ray meets nothing.
        GameObject* f = scene->CreateGameObject("Floor");
        // The slab is 1 thick and centred at -0.5, so its top is at y = 0 and the unit cubes
        // placed at 0.5 start in contact with it.
        f->transform()->SetPosition(Vector3(0, -0.5f, 0));
        f->AddComponent<engine::BoxCollider>()->SetSize(Vector3(8, 1, 8));
        a = Piece("A", Vector3(-2, 0.5f, 0));
        b = Piece("B", Vector3(2, 0.5f, 0));
        // B's collider is on a child: the pick is still the object with the body.
        engine.DestroyImmediate(b->GetComponent<engine::BoxCollider>());
        GameObject* shell = scene->CreateGameObject("Shell");
        // False keeps the child's local pose, so its collider sits exactly where B's own one was.
        shell->transform()->SetParent(b->transform(), false);
        shell->AddComponent<engine::BoxCollider>();
        // Distinct ids let clicks show which object was reported, not just that something was.
        Obj(a)->ObjId = 11;
        Obj(b)->ObjId = 22;
        Steps(1);
        Grow(a);
        Grow(b);
        Steps(20);  // at rest
        gen->BeginCheck([this](int id) { clicks.push_back(id); });
    }

    // Piece gives each object its own material, so highlighting one cannot make the other look
    // highlighted.
    bool Highlighted(const GameObject* go) const {
        return go->GetComponent<engine::MeshRenderer>()->sharedMaterial()->shader() == gen->selectShader;
    }
    bool Kinematic(const GameObject* go) const {
        return go->GetComponent<engine::Rigidbody>()->isKinematic();
    }
    float Height(const GameObject* go) const { return go->transform()->position().y; }

    // Both points are computed while the fixture is constructed, which works because the base
    // constructor has already placed the camera. The floor reaches 4 from the origin, so x = z = 5
    // lies beyond its edge.
    const Vector2 offFloor = ScreenOf(Vector3(5, 0, 5));
    const Vector2 onFloor = ScreenOf(Vector3(0, 0, 2));
    GameObject* a = nullptr;
    GameObject* b = nullptr;
    std::vector<int> clicks;
};

TEST_F(LevelPickTest, SlidingMovesTheSelectionAndReleaseReportsTheLastOne) {
    // Taken before the press, since the lift of 0.1 is measured from the resting height.
    const float restA = Height(a);
    Frame(Act::Down, ScreenOf(a));
    EXPECT_EQ(gen->SelectGameObject(), a);
    EXPECT_TRUE(Highlighted(a));
    EXPECT_TRUE(Kinematic(a));
    EXPECT_NEAR(Height(a), restA + 0.1f, 2e-3f);  // lifted, and held there while selected
    Frame(Act::Hold, ScreenOf(a));
    EXPECT_NEAR(Height(a), restA + 0.1f, 2e-3f);

    Frame(Act::Hold, onFloor);  // a hit without a body leaves the selection as it is
    EXPECT_EQ(gen->SelectGameObject(), a);

    Frame(Act::Hold, ScreenOf(b));
    EXPECT_EQ(gen->SelectGameObject(), b);
    EXPECT_FALSE(Highlighted(a));
    EXPECT_FALSE(Kinematic(a));  // dropped back under physics
    EXPECT_TRUE(Highlighted(b));
    EXPECT_TRUE(clicks.empty());

    Frame(Act::Up, ScreenOf(b));
    // A was selected first in this same press, yet only the object selected at release is
    // reported, and once.
    EXPECT_EQ(clicks, std::vector<int>{22});
    EXPECT_EQ(gen->SelectGameObject(), nullptr);
    EXPECT_FALSE(Highlighted(b));
    EXPECT_FALSE(Kinematic(b));

    Frame(Act::Down, offFloor);  // pressing on nothing selects nothing
    Frame(Act::Up, offFloor);
    EXPECT_EQ(gen->SelectGameObject(), nullptr);
    EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(LevelPickTest, InTheReleaseFrameOnlyAFingerCastsTheRayAgain) {
    struct Case {
        bool touch;
        bool overB;
        bool reported;
    };
    // Only the last case loses its report: the finger lifts where the ray meets nothing, which
    // clears B before the release is handled. The mouse released at the same spot keeps B from the
    // preceding hold and reports 22.
    const Case cases[] = {
        {false, true, true}, {false, false, true}, {true, true, true}, {true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.touch ? "finger" : "mouse") << (c.overB ? " over B" : " off"));
        // Swaps the scripted source and the manager's input together; the two must agree on the
        // kind of pointer.
        UsePointer(c.touch);
        Steps(1);
        // The fixture lives through all four cases, so the previous case's report has to go.
        clicks.clear();
        Frame(Act::Down, ScreenOf(b));
        Frame(Act::Hold, ScreenOf(b));
        ASSERT_EQ(gen->SelectGameObject(), b);
        // The mouse reports no press in the frame of its release; a finger still does, where it lifts.
        Frame(Act::Up, c.overB ? ScreenOf(b) : offFloor);
        EXPECT_EQ(clicks, c.reported ? std::vector<int>{22} : std::vector<int>{});
        EXPECT_EQ(gen->SelectGameObject(), nullptr);
        EXPECT_FALSE(Highlighted(b));
        // 30 frames of 0.02 s give B 0.6 s to drop from its lift and rest before the next press.
        Steps(30);
    }
}

TEST_F(LevelPickTest, EndCheckDuringAPressKeepsTheSelectionUntilTheNextPress) {
    const float restA = Height(a);
    Frame(Act::Down, ScreenOf(a));
    gen->EndCheck();
    // With checking ended, sliding to B and releasing there must neither move the selection nor
    // drop A.
    Frame(Act::Hold, ScreenOf(b));
    Frame(Act::Up, ScreenOf(b));
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(gen->SelectGameObject(), a);
    EXPECT_TRUE(Highlighted(a));
    EXPECT_TRUE(Kinematic(a));
    EXPECT_NEAR(Height(a), restA + 0.1f, 2e-3f);

    // The negated id would tell a report made through this callback from one made through the
    // callback of SetUp.
    gen->BeginCheck([this](int id) { clicks.push_back(-id); });
    Frame(Act::Down, offFloor);
    EXPECT_EQ(gen->SelectGameObject(), nullptr);
    EXPECT_FALSE(Highlighted(a));
    EXPECT_FALSE(Kinematic(a));
    Frame(Act::Up, offFloor);
    EXPECT_TRUE(clicks.empty());
}

TEST_F(LevelPickTest, ObjectMadePickableAfterItsFlightIsReportedButNeitherLiftedNorDropped) {
    gen->FlyToPos(b, Vector3(0, 3, -3));
    EXPECT_EQ(b->layer(), gen->IgnoreLayer);
    EXPECT_TRUE(Kinematic(b));
    // 20 frames are 0.4 s, enough for the flight to end in the Select state asserted next.
    Steps(20);
    ASSERT_EQ(Obj(b)->State(), State::Select);
    // Read after the flight, because B no longer shows where it stood in the heap.
    const Vector2 slot = ScreenOf(b);
    Frame(Act::Down, slot);  // unpickable: nothing under the pointer but the floor
    EXPECT_EQ(gen->SelectGameObject(), nullptr);
    Frame(Act::Up, slot);

    gen->EnClick(b);
    EXPECT_EQ(b->layer(), gen->raycastlayer);
    const float height = Height(b);
    Frame(Act::Down, slot);
    EXPECT_EQ(gen->SelectGameObject(), b);
    EXPECT_TRUE(Highlighted(b));
    // Compared exactly, unlike the lifted heights: the body is kinematic, so without a lift
    // nothing may shift it at all.
    EXPECT_EQ(Height(b), height);
    Frame(Act::Up, slot);
    EXPECT_EQ(clicks, std::vector<int>{22});
    EXPECT_TRUE(Kinematic(b));  // still as the flight left it
    EXPECT_FALSE(Highlighted(b));
}

TEST_F(LevelPickTest, PickingWithoutACallbackOrWithoutAnInputManagerDoesNothing) {
    gen->EndCheck();
    Frame(Act::Down, ScreenOf(a));
    EXPECT_EQ(gen->SelectGameObject(), nullptr);
    Frame(Act::Up, ScreenOf(a));

    // The callback is back in place, so the absent input manager is the only thing left to stop
    // the pick.
    gen->BeginCheck([this](int id) { clicks.push_back(id); });
    services.inputManager = nullptr;
    Frame(Act::Down, ScreenOf(a));
    Frame(Act::Up, ScreenOf(a));
    EXPECT_EQ(gen->SelectGameObject(), nullptr);
    EXPECT_TRUE(clicks.empty());
}

TEST_F(LevelPickTest, FirstPickGameObjectIsTheFrontUserInterfaceElement) {
    EXPECT_EQ(gen->GetFirstPickGameObject(Vector2(10, 10)), nullptr);  // no event system: no interface

    GameObject* canvasGo = scene->CreateGameObject("Canvas");
    canvasGo->AddComponent<engine::Canvas>();
    // Zero anchors, pivot and position put every panel at the same canvas corner, growing from
    // there by its size. Front therefore covers a 100 by 100 part of Back, and as the later
    // sibling it is drawn on top.
    auto panel = [&](const char* name, Vector2 size) {
        GameObject* go = scene->CreateGameObject(name);
        go->transform()->SetParent(canvasGo->transform(), false);
        auto* rt = go->GetOrAddComponent<engine::RectTransform>();
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({0, 0});
        rt->SetPivot({0, 0});
        rt->SetAnchoredPosition({0, 0});
        rt->SetSizeDelta(size);
        go->AddComponent<engine::Image>();
        return go;
    };
    GameObject* back = panel("Back", {300, 300});
    GameObject* front = panel("Front", {100, 100});
    scene->CreateGameObject("EventSystem")->AddComponent<engine::EventSystem>();
    Steps(1);
    // Works from the rectangle on screen, so the probe points hold whatever scale the canvas
    // applies.
    auto centre = [](GameObject* go) {
        const engine::UIRect r = go->GetComponent<engine::RectTransform>()->screenRect();
        return Vector2(r.x + r.width / 2, r.y + r.height / 2);
    };
    // Copied before Back is resized below. On an unscaled canvas with the corner at 0, the probes
    // are (299, 299), inside Back but clear of Front, and (301, 301), outside both.
    const engine::UIRect outer = back->GetComponent<engine::RectTransform>()->screenRect();
    EXPECT_EQ(gen->GetFirstPickGameObject(centre(front)), front);
    EXPECT_EQ(gen->GetFirstPickGameObject(Vector2(outer.x + outer.width - 1, outer.y + outer.height - 1)),
              back);
    EXPECT_EQ(gen->GetFirstPickGameObject(Vector2(outer.x + outer.width + 1, outer.y + outer.height + 1)),
              nullptr);

    // A press over the interface still picks what lies under it.
    back->GetComponent<engine::RectTransform>()->SetSizeDelta({4000, 4000});
    Steps(1);
    const Vector2 underPanel = ScreenOf(a);
    // Makes sure the interface really covers A's screen point; otherwise the pick below would
    // prove nothing.
    ASSERT_NE(gen->GetFirstPickGameObject(underPanel), nullptr);
    Frame(Act::Down, underPanel);
    EXPECT_EQ(gen->SelectGameObject(), a);
}

}  // namespace
}  // namespace leveltest
