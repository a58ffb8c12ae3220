// Ray casts of the user interface, pointer-over, pressing, clicking and selection.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/platform/raw_input.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "tests/engine/ui/ui_fixture.h"

namespace engine::test {
namespace {

// Joins a pointer state that the tests write by hand to an EventSystem in the fixture's scene.
// Frame and Tap drive it through whole engine steps, the path for presses, clicks and selection,
// while HitNames calls RaycastAll directly, so hit tests need no frame.
class EventSystemTest : public UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        es = scene->CreateGameObject("EventSystem")->AddComponent<EventSystem>();
        // The lambda reads the member when it is called, so assigning to pointer is enough to
        // change what the event system sees next.
        es->SetPointerSource([this] { return pointer; });
    }
    // Screen pixels of a canvas point (the canvas scales by 1.3 on this screen).
    static Vector2 Px(float x, float y) { return {x * 1.3f, y * 1.3f}; }
    // Anchors and pivot all sit at the bottom-left, so pos is the image's lower left corner
    // measured from its parent's corner in canvas units: {60, 60} with the default size covers 60
    // to 160 on both axes.
    Image* AddImage(GameObject* parent, const std::string& name, Vector2 pos, Vector2 size = {100, 100}) {
        auto* go = Child(parent, name, pos, size);
        auto* rt = go->GetComponent<RectTransform>();
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({0, 0});
        rt->SetPivot({0, 0});
        return go->AddComponent<Image>();
    }
    // Takes screen pixels, so callers pass canvas points through Px. The hits land in the results
    // member, which stays filled between calls; the names keep the order of the cast.
    std::vector<std::string> HitNames(Vector2 at) {
        PointerEventData data(es);
        data.position = at;
        es->RaycastAll(data, results);
        std::vector<std::string> names;
        for (auto& r : results) names.push_back(r.gameObject->Name());
        return names;
    }
    // One frame with the pointer at `at`.
    void Frame(Vector2 at, bool down, bool held, bool up) {
        // The fields are present, position, down, held and up. Down and up mark a change in this
        // frame, held a button that stays pressed. The state stays in place after the step, until
        // a test writes another.
        pointer = {true, at, down, held, up};
        engine.Step(1 / 60.0f);
    }
    // Takes two engine steps, since press and release arrive in separate frames; the release frame
    // has neither down nor held set.
    void Tap(Vector2 at) {
        Frame(at, true, true, false);
        Frame(at, false, false, true);
    }

    EventSystem* es = nullptr;
    PointerState pointer;
    std::vector<RaycastResult> results;
};

TEST_F(EventSystemTest, RaycastListsTargetsFrontMostFirstAcrossCanvases) {
    AddImage(canvasObject, "Back", {0, 0}, {300, 300});
    Image* mid = AddImage(canvasObject, "Mid", {50, 50});
    AddImage(mid->gameObject(), "MidChild", {10, 10}, {50, 50});  // a child draws after its parent
    AddImage(canvasObject, "Front", {60, 60});
    auto* overlayGo = scene->CreateGameObject("Overlay");
    auto* overlay = overlayGo->AddComponent<Canvas>();
    // The higher sorting order puts Popup ahead of the fixture canvas's images, whatever their
    // order among themselves.
    overlay->sortingOrder = 5;
    AddImage(overlayGo, "Popup", {70, 70});

    // MidChild starts at 50 + 10 = 60 and ends at 110, so the point (75, 75) lies in it as well as
    // in Mid (50 to 150), Front (60 to 160) and Back (0 to 300). Later siblings come before
    // earlier ones, and a child before its parent.
    EXPECT_EQ(HitNames(Px(75, 75)), (std::vector<std::string>{"Popup", "Front", "MidChild", "Mid", "Back"}));
    EXPECT_EQ(HitNames(Px(10, 10)), (std::vector<std::string>{"Back"}));
    EXPECT_TRUE(HitNames(Px(400, 400)).empty());

    // Only what the user can see and what asks to be hit takes part.
    GameObject::Find("Front")->GetComponent<Image>()->SetRaycastTarget(false);
    mid->gameObject()->SetActive(false);  // hides MidChild too
    overlay->SetEnabled(false);
    EXPECT_EQ(HitNames(Px(75, 75)), (std::vector<std::string>{"Back"}));

    // Results are reused, not appended to.
    HitNames(Px(75, 75));
    // Two casts in a row with one hit each would leave two entries if RaycastAll did not clear the
    // vector first.
    EXPECT_EQ(results.size(), 1u);
}

// The targets of a canvas are kept between casts: each change must show in the next cast.
TEST_F(EventSystemTest, RaycastTargetsFollowChangesMadeAfterACast) {
    Image* back = AddImage(canvasObject, "Back", {0, 0}, {300, 300});
    Image* front = AddImage(canvasObject, "Front", {60, 60});
    // An empty parent at (500, 500). Front keeps its offset of (60, 60) when it moves under it, so
    // it lands at (560, 560), out of reach of the point tested, until Holder itself moves to (0,
    // 0).
    GameObject* holder = Child(canvasObject, "Holder", {0, 0}, {0, 0});
    auto* holderRect = holder->GetComponent<RectTransform>();
    holderRect->SetAnchorMin({0, 0});
    holderRect->SetAnchorMax({0, 0});
    holderRect->SetPivot({0, 0});
    holderRect->SetAnchoredPosition({500, 500});
    // Null until the "added" case runs. The later lambdas capture the variable by reference and so
    // see the image created there.
    Image* stray = nullptr;
    using Names = std::vector<std::string>;
    struct Case {
        const char* what;
        std::function<void()> change;
        Names hits;  // at (75, 75)
    };
    // The cases form one sequence: each starts from the state the one before left, so they can't
    // be reordered or run singly. From "sibling order" on, Stray is the rearmost of the three
    // images.
    const Case cases[] = {
        {"as built", [] {}, {"Front", "Back"}},
        {"added", [&] { stray = AddImage(canvasObject, "Stray", {70, 70}); }, {"Stray", "Front", "Back"}},
        {"sibling order", [&] { stray->transform()->SetAsFirstSibling(); }, {"Front", "Back", "Stray"}},
        {"moved away", [&] { stray->rectTransform()->SetAnchoredPosition({400, 400}); }, {"Front", "Back"}},
        {"moved back", [&] { stray->rectTransform()->SetAnchoredPosition({70, 70}); }, {"Front", "Back", "Stray"}},
        {"reparented far off", [&] { front->transform()->SetParent(holder->transform(), false); },
         {"Back", "Stray"}},
        {"parent moved under the pointer", [&] { holderRect->SetAnchoredPosition({0, 0}); },
         {"Front", "Back", "Stray"}},
        {"disabled", [&] { back->SetEnabled(false); }, {"Front", "Stray"}},
        {"enabled", [&] { back->SetEnabled(true); }, {"Front", "Back", "Stray"}},
        {"no longer a target", [&] { front->SetRaycastTarget(false); }, {"Back", "Stray"}},
        {"a target again", [&] { front->SetRaycastTarget(true); }, {"Front", "Back", "Stray"}},
        {"marked for destruction", [&] { engine.Destroy(stray->gameObject()); }, {"Front", "Back"}},
        {"destroyed", [&] { engine.Step(1 / 60.0f); }, {"Front", "Back"}},
        {"parent deactivated", [&] { holder->SetActive(false); }, {"Back"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No frame runs between the change and the cast, except where the change is itself a step.
        // An object marked for destruction must therefore drop out before the step that destroys
        // it.
        c.change();
        EXPECT_EQ(HitNames(Px(75, 75)), c.hits);
    }
}

TEST_F(EventSystemTest, PointerOverFollowsTargetsAndClaimsByOverlays) {
    AddImage(canvasObject, "Panel", {0, 0});
    // IsPointerOverGameObject is asked without a step in between, so it must answer from the
    // pointer as it stands now.
    pointer = {true, Px(50, 50), false, false, false};
    EXPECT_TRUE(es->IsPointerOverGameObject());
    pointer.position = Px(500, 500);
    EXPECT_FALSE(es->IsPointerOverGameObject());
    // Claims get screen pixels: canvas x 500 is 650 on the screen, which passes the 600 limit
    // although no image lies there. The claim is registered on the class, not on es, hence the
    // removal by its id.
    const int claim = EventSystem::AddPointerClaim([](const Vector2& p) { return p.x > 600; });
    EXPECT_TRUE(es->IsPointerOverGameObject());
    EventSystem::RemovePointerClaim(claim);
    EXPECT_FALSE(es->IsPointerOverGameObject());
    pointer.present = false;
    EXPECT_FALSE(es->IsPointerOverGameObject());
}

TEST_F(EventSystemTest, ClickNeedsPressAndReleaseOnTheSameButton) {
    Image* okImage = AddImage(canvasObject, "Ok", {0, 0});
    auto* ok = okImage->gameObject()->AddComponent<Button>();
    // A label on the button takes the hit; the button above it gets the press.
    AddImage(okImage->gameObject(), "Label", {10, 10}, {50, 50});
    int clicks = 0;
    ok->onClick.AddListener([&] { ++clicks; });

    // The hit is Label, which spans 10 to 60 and has no Button of its own, so the press has to
    // climb to the parent Ok.
    Frame(Px(30, 30), true, true, false);
    EXPECT_TRUE(ok->isPressed());
    EXPECT_EQ(okImage->tint(), ok->colors.pressedColor);  // the pressed look
    EXPECT_EQ(clicks, 0);
    Frame(Px(30, 30), false, false, true);
    EXPECT_FALSE(ok->isPressed());
    EXPECT_EQ(okImage->tint(), ok->colors.normalColor);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(es->currentSelectedGameObject(), ok->gameObject());

    // Dragged off before release: no click.
    Frame(Px(30, 30), true, true, false);
    // The button stays held while the pointer moves to a point without a target, so the release in
    // the next frame does not land on Ok.
    Frame(Px(300, 300), false, true, false);
    Frame(Px(300, 300), false, false, true);
    EXPECT_EQ(clicks, 1);

    // A touch that begins and ends within one frame still clicks.
    Frame(Px(30, 30), true, false, true);
    // Down and up arrive in the same step with held false, so the press must be handled before the
    // release.
    EXPECT_EQ(clicks, 2);

    // Disabled buttons neither press nor click, and show the disabled look.
    ok->interactable = false;
    Tap(Px(30, 30));
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(okImage->tint(), ok->colors.disabledColor);
}

TEST_F(EventSystemTest, SelectionStaysUntilAPressElsewhere) {
    auto* btn = AddImage(canvasObject, "Btn", {0, 0})->gameObject()->AddComponent<Button>();
    AddImage(canvasObject, "Decor", {200, 0});
    Tap(Px(50, 50));
    EXPECT_EQ(es->currentSelectedGameObject(), btn->gameObject());
    // All three flags are false here: a pointer merely resting on the button is no press.
    Frame(Px(50, 50), false, false, false);  // idle frames keep it
    EXPECT_EQ(es->currentSelectedGameObject(), btn->gameObject());
    Tap(Px(250, 50));  // a press on a plain image ends it
    EXPECT_EQ(es->currentSelectedGameObject(), nullptr);
    Tap(Px(50, 50));
    // The point lies within the canvas, about 830 by 1800 units, but outside Btn and Decor.
    Tap(Px(600, 1500));  // and so does a press on empty screen
    EXPECT_EQ(es->currentSelectedGameObject(), nullptr);
    // A destroyed selection reads as none.
    Tap(Px(50, 50));
    engine.Destroy(btn->gameObject());
    // The pointer still carries the release from the last Tap, not a press, so this step can't
    // select anything anew.
    engine.Step(1 / 60.0f);
    EXPECT_EQ(es->currentSelectedGameObject(), nullptr);
}

TEST_F(EventSystemTest, CurrentIsTheLatestEnabled) {
    auto* second = scene->CreateGameObject("Second")->AddComponent<EventSystem>();
    EXPECT_EQ(EventSystem::current(), second);
    second->gameObject()->SetActive(false);
    EXPECT_EQ(EventSystem::current(), es);
    // Made active again first, so that the destruction itself has to hand the role back to es.
    second->gameObject()->SetActive(true);
    engine.Destroy(second->gameObject());
    engine.Step(1 / 60.0f);
    EXPECT_EQ(EventSystem::current(), es);
}

TEST(PointerFromRawInputTest, TouchWinsOverMouse) {
    RawInput in;
    in.mousePosition = {5, 6};
    in.mouseDown[0] = in.mouseHeld[0] = true;
    PointerState p = PointerFromRawInput(in);
    EXPECT_TRUE(p.down && p.held && !p.up);
    EXPECT_EQ(p.position, Vector2(5, 6));

    RawTouch t;
    t.position = {50, 60};
    t.phase = TouchPhase::Ended;
    t.beganThisFrame = true;
    in.touches.push_back(t);
    // The mouse button is still held in the same input, yet held must come out false: the touch
    // replaces the mouse state and is not merged with it. Phase Ended gives up, and beganThisFrame
    // gives down.
    p = PointerFromRawInput(in);
    EXPECT_EQ(p.position, Vector2(50, 60));
    EXPECT_TRUE(p.down && !p.held && p.up);  // a tap within one frame
}

}  // namespace
}  // namespace engine::test
