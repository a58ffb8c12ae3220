/*
 * Plays scripted pointer frames through the input manager and compares the events fired in each
 * frame with an expected string, empty when nothing fires. A press begins with Down; held frames
 * may turn it into a long press or a drag, and the release gives Click only if neither happened,
 * with Up last. The user interface, a screen edge or an application pause can end a press early,
 * after which the remaining frames of that press stay silent. Further tests cover the listener
 * lists: their order, what makes two listeners the same, and changes made while an event is
 * firing.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/input/scripted_source.h"
#include "shell/input/input_manager.h"
#include "tests/shell/input/input_rig.h"

namespace {

using engine::Vector2;
using inputtest::Act;
using inputtest::Frame;
using inputtest::kHeight;
using inputtest::kWidth;
using inputtest::Rig;

const Vector2 kWorld{100, 100};
const engine::ScreenRect kButton{80, 80, 40, 40};   // under kWorld
const engine::ScreenRect kPanel{200, 0, 200, 800};  // the right half of the screen

struct PressCase {
    const char* name;
    std::vector<engine::ScreenRect> targets;
    bool selection;
    std::vector<std::pair<Frame, const char*>> frames;  // each frame with the events it fires
};

// The third number of a frame is its duration, and the down frame counts towards the hold: a
// single down frame of 0.7 s already gives "Down LongPress", while 0.6999 s leaves a tap. A drag
// needs no minimum distance, and it cancels a long press before it begins. At the edges x = 0 is
// already off the screen, kHeight is too, and kWidth - 1 and kHeight - 1 are still on it.
const PressCase kPresses[] = {
    {"tap",
     {},
     false,
     {{{Act::Down, kWorld}, "Down"},
      {{Act::Hold, kWorld}, ""},
      {{Act::Up, kWorld}, "Click Up"},
      {{Act::Idle, kWorld}, ""}}},
    {"long press then release",
     {},
     false,
     {{{Act::Down, kWorld, 0.25f}, "Down"},
      {{Act::Hold, kWorld, 0.25f}, ""},
      {{Act::Hold, kWorld, 0.25f}, "LongPress"},  // 0.75 s: crosses 0.7 s
      {{Act::Hold, kWorld, 0.25f}, ""},
      {{Act::Up, kWorld, 0.25f}, "LongPressCancel Up"}}},
    {"hold of exactly 0.7 s is long",
     {},
     false,
     {{{Act::Down, kWorld, 0.7f}, "Down LongPress"}, {{Act::Up, kWorld}, "LongPressCancel Up"}}},
    {"hold just under 0.7 s is a tap",
     {},
     false,
     {{{Act::Down, kWorld, 0.6999f}, "Down"}, {{Act::Up, kWorld}, "Click Up"}}},
    {"long press then move",
     {},
     false,
     {{{Act::Down, kWorld, 0.5f}, "Down"},
      {{Act::Hold, kWorld, 0.5f}, "LongPress"},
      {{Act::Hold, {101, 100}}, "LongPressCancel BegingDrag Drag"},
      {{Act::Hold, {101, 100}}, "Drag"},
      {{Act::Hold, {140, 130}}, "Drag"},
      {{Act::Up, {140, 130}}, "EndDrag Up"}}},
    {"one pixel in y in the first held frame drags",
     {},
     false,
     {{{Act::Down, kWorld}, "Down"},
      {{Act::Hold, {100, 101}}, "BegingDrag Drag"},
      {{Act::Up, {100, 101}}, "EndDrag Up"}}},
    {"a fraction of a pixel drags too (fingers are not on the pixel grid)",
     {},
     false,
     {{{Act::Down, kWorld}, "Down"}, {{Act::Hold, {100, 100.25f}}, "BegingDrag Drag"}}},
    {"press on a button tracks only its end",
     {kButton},
     false,
     {{{Act::Down, kWorld}, "Up"}, {{Act::Hold, {110, 110}}, ""}, {{Act::Up, {110, 110}}, ""}}},
    {"a selected button keeps the world blocked",
     {},
     true,
     {{{Act::Down, kWorld}, "Up"}, {{Act::Up, kWorld}, ""}}},
    {"drag onto a panel ends there",
     {kPanel},
     false,
     {{{Act::Down, kWorld}, "Down"},
      {{Act::Hold, {150, 100}}, "BegingDrag Drag"},
      {{Act::Hold, {250, 100}}, "EndDrag Up"},
      {{Act::Hold, {150, 100}}, ""},
      {{Act::Up, {150, 100}}, ""}}},
    {"press at x = 0 ends at once",
     {},
     false,
     {{{Act::Down, {0, 100}}, "Down Click Up"}, {{Act::Up, {0, 100}}, ""}}},
    {"drag to the left edge ends there",
     {},
     false,
     {{{Act::Down, kWorld}, "Down"}, {{Act::Hold, {0, 100}}, "BegingDrag Drag EndDrag Up"}}},
    {"drag past the top edge ends there",
     {},
     false,
     {{{Act::Down, kWorld}, "Down"}, {{Act::Hold, {100, kHeight}}, "BegingDrag Drag EndDrag Up"}}},
    {"the last pixel row and column are on screen",
     {},
     false,
     {{{Act::Down, {kWidth - 1, kHeight - 1}}, "Down"}, {{Act::Up, {kWidth - 1, kHeight - 1}}, "Click Up"}}},
};

TEST(InputManagerTest, PressSequencesFireTheirEvents) {
    for (const PressCase& c : kPresses) {
        SCOPED_TRACE(c.name);
        // A new rig for each case, so that no press, target or held time carries over from the one
        // before.
        Rig rig;
        for (const auto& r : c.targets) rig.ui->targets.push_back({r, {}});
        rig.ui->hasSelection = c.selection;
        for (std::size_t i = 0; i < c.frames.size(); ++i)
            EXPECT_EQ(rig.Play(c.frames[i].first), c.frames[i].second) << "frame " << i;
    }
}

TEST(InputManagerTest, PointerOverTheUserInterfaceSuppressesWorldEventsButNotEnds) {
    Rig rig;
    EXPECT_EQ(rig.Play({Act::Down, kWorld}), "Down");
    EXPECT_EQ(rig.Play({Act::Hold, {120, 100}}), "BegingDrag Drag");
    rig.ui->pointerOver = true;  // no ray cast needed: the event system already knows
    EXPECT_EQ(rig.Play({Act::Hold, {130, 100}}), "EndDrag Up");
    // Counted after the press has ended: with pointerOver set, the release frame must get by
    // without another ray cast.
    const int casts = rig.ui->raycasts;
    rig.Play({Act::Up, {130, 100}});
    EXPECT_EQ(rig.ui->raycasts, casts);
}

// A finger is still there in the frame it lifts, so that frame is also a held frame; the mouse
// button is not.
TEST(InputManagerTest, MouseAndTouchDifferInTheReleaseFrame) {
    // The finger lifted at x 120 has moved 20 pixels from its press at 100, and since its last
    // frame is also a held one, the whole drag begins and ends there. The mouse makes the same
    // move, but no held frame sees it, so it stays a click.
    struct Case {
        bool touch;
        Vector2 releaseAt;
        const char* release;
    } cases[] = {
        {false, kWorld, "Click Up"},
        {true, kWorld, "Click Up"},
        {false, {120, 100}, "Click Up"},
        {true, {120, 100}, "BegingDrag Drag EndDrag Up"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.touch ? "touch" : "mouse") + " released at x " +
                     std::to_string(c.releaseAt.x));
        Rig rig(c.touch);
        EXPECT_EQ(rig.Play({Act::Down, kWorld}), "Down");
        EXPECT_EQ(rig.Play({Act::Up, c.releaseAt}), c.release);
        EXPECT_EQ(rig.Play({Act::Idle, c.releaseAt}), "");
        EXPECT_EQ(rig.Play({Act::Down, kWorld}), "Down");  // the next press starts clean
    }
}

TEST(InputManagerTest, DefaultSourceFollowsTheEnginePointer) {
    for (bool touch : {false, true}) {
        // The engine input has to exist before the manager is made, because the manager gets no
        // source here and picks touch or mouse from the engine while it is constructed.
        engine::Input input(std::make_unique<engine::ScriptedInputSource>(touch));
        InputManager m;
        const bool isTouch = dynamic_cast<TouchInput*>(m.input.get()) != nullptr;
        const bool isMouse = dynamic_cast<MouseInput*>(m.input.get()) != nullptr;
        EXPECT_EQ(isTouch, touch);
        EXPECT_EQ(isMouse, !touch);
    }
}

void Ping() {}

TEST(InputManagerTest, AddEventMovesAListenerToTheEndAndIgnoresNumbersOutsideTheKinds) {
    Rig rig;
    std::string order;
    // The pointer passed with the callback identifies the listener, since two lambdas cannot be
    // compared; a null pointer is therefore refused at the end of this test.
    const InputAction a([&] { order += "a"; }, &order);
    const InputAction b([&] { order += "b"; }, &rig);
    rig.manager->AddEvent(InputEventEnum::Click, a);
    rig.manager->AddEvent(InputEventEnum::Click, b);
    // Adding a again does not double it but moves it behind b: the list goes from a, b to b, a,
    // hence "ba".
    rig.manager->AddEvent(InputEventEnum::Click, a);
    rig.Play({Act::Down, kWorld});
    rig.Play({Act::Up, kWorld});
    EXPECT_EQ(order, "ba");

    rig.manager->RemoveEvent(InputEventEnum::Click, b);
    rig.manager->RemoveEvent(InputEventEnum::Click, b);  // not there any more: nothing happens
    // This listener was added for Click, not for Down, so removing it here must leave its Click
    // entry alone.
    rig.manager->RemoveEvent(InputEventEnum::Down, a);
    EXPECT_EQ(rig.manager->ListenerCount(InputEventEnum::Click), 2u);  // the journal and a

    // A plain function is the same listener each time it is handed in.
    rig.manager->AddEvent(InputEventEnum::Up, &Ping);
    rig.manager->AddEvent(InputEventEnum::Up, &Ping);
    // Two again: the rig's own journal listener and a single Ping, although it was added twice.
    EXPECT_EQ(rig.manager->ListenerCount(InputEventEnum::Up), 2u);

    // There are eight kinds, so 8 is the first number past them. The last value is the lowest int,
    // written as a subtraction because 2147483648 does not fit an int literal.
    for (int bad : {8, 9, -1, -2147483647 - 1}) {
        rig.manager->AddEvent(InputEventEnum(bad), a);
        rig.manager->RemoveEvent(InputEventEnum(bad), a);
        EXPECT_EQ(rig.manager->ListenerCount(InputEventEnum(bad)), 0u);
    }
    rig.manager->AddEvent(InputEventEnum::Click, InputAction());  // an empty callback is skipped
    EXPECT_EQ(rig.manager->ListenerCount(InputEventEnum::Click), 2u);
    EXPECT_THROW(InputAction([] {}, nullptr), std::invalid_argument);
}

TEST(InputManagerTest, ListenersChangingTheListsAffectTheNextFiringOnly) {
    Rig rig;
    std::string heard;
    InputAction late([&] { heard += "late "; }, &heard);
    // Declared empty and assigned afterwards, because the callback refers to the variable itself
    // in order to remove it.
    InputAction self;
    self = InputAction(
        [&] {
            heard += "self ";
            rig.manager->RemoveEvent(InputEventEnum::Click, self);
            rig.manager->AddEvent(InputEventEnum::Click, late);
        },
        &self);
    rig.manager->AddEvent(InputEventEnum::Click, self);
    // On the first click self removes itself and adds late, which is not heard in that firing; on
    // the second click late is the one left. A firing that followed the live list could call late
    // a click too early.
    for (int i = 0; i < 2; ++i) {
        rig.Play({Act::Down, kWorld});
        rig.Play({Act::Up, kWorld});
    }
    EXPECT_EQ(heard, "self late ");
}

// A pause closes whatever is open, so a drag gets its EndDrag and a long press its cancel. A short
// press gets a bare Up, since a Click would act on a tap the player never finished.
TEST(InputManagerTest, PauseEndsATrackedPressWithoutAClick) {
    struct Case {
        const char* name;
        std::vector<Frame> before;
        const char* onPause;
    } cases[] = {
        {"dragging", {{Act::Down, kWorld}, {Act::Hold, {130, 100}}}, "EndDrag Up"},
        {"long press", {{Act::Down, kWorld, 0.5f}, {Act::Hold, kWorld, 0.5f}}, "LongPressCancel Up"},
        {"short press", {{Act::Down, kWorld}}, "Up"},
        {"no press", {{Act::Idle, kWorld}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        for (const Frame& f : c.before) rig.Play(f);
        // Drops the events of the lead-in frames, so that Joined() shows what the pause alone
        // fired.
        rig.heard.clear();
        rig.manager->OnApplicationPause(true);
        EXPECT_EQ(rig.Joined(), c.onPause);
        rig.heard.clear();
        rig.manager->OnApplicationPause(false);
        rig.manager->OnApplicationPause(true);  // nothing is tracked any more
        EXPECT_EQ(rig.Joined(), "");
        // The button is still held after the pause; its release ends nothing, the next press is fresh.
        EXPECT_EQ(rig.Play({Act::Hold, {140, 100}}), "");
        EXPECT_EQ(rig.Play({Act::Up, {140, 100}}), "");
        EXPECT_EQ(rig.Play({Act::Down, kWorld}), "Down");
    }
}

TEST(InputManagerTest, AThrowingDownListenerLeavesThePressUntracked) {
    Rig rig;
    rig.manager->AddEvent(InputEventEnum::Down,
                          InputAction([] { throw std::runtime_error("listener"); }, &rig));
    EXPECT_THROW(rig.Play({Act::Down, kWorld}), std::runtime_error);
    // The exception leaves Play before the press counts as tracked, so a move of 20 pixels starts
    // no drag and the release gives neither Click nor Up.
    EXPECT_EQ(rig.Play({Act::Hold, {120, 100}}), "");
    EXPECT_EQ(rig.Play({Act::Up, {120, 100}}), "");
}

}  // namespace
