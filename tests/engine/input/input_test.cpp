/*
 * Feeds hand-built raw frames to an Input and checks what its static query functions then answer.
 * Each frame goes from a ScriptedInputSource through NextFrame into a snapshot, and the queries
 * read that snapshot until the next NextFrame. Press, release and finger state must therefore be
 * checked between one frame and the next. The last test puts a MouseAsTouchSource between script
 * and facade, so that scripted mouse frames come out as finger frames.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "engine/input/input.h"
#include "engine/input/scripted_source.h"
#include "engine/input/window_source.h"

namespace engine {
namespace {

RawInput Mouse(glm::vec2 at, bool down, bool held, bool up) {
    RawInput f;
    f.mousePosition = at;
    f.mouseDown[0] = down;
    f.mouseHeld[0] = held;
    f.mouseUp[0] = up;
    return f;
}

// The began flag is separate from the phase so that one report can say a finger both landed and
// lifted. Finger(3, Ended, p, true) is such a tap, while phase Began sets the flag by itself.
RawTouch Finger(std::int64_t id, TouchPhase phase, glm::vec2 at, bool beganThisFrame = false) {
    RawTouch t;
    t.fingerId = id;
    t.phase = phase;
    t.position = at;
    t.beganThisFrame = beganThisFrame || phase == TouchPhase::Began;
    return t;
}

RawInput Fingers(std::initializer_list<RawTouch> touches) {
    RawInput f;
    f.touches = touches;
    return f;
}

// The facade over a scripted source, with multi-touch restored after each test.
class InputTest : public ::testing::Test {
protected:
    InputTest() {
        auto s = std::make_unique<ScriptedInputSource>();
        // The raw pointer has to be taken before the move, because the unique_ptr no longer holds
        // the source once Input has it.
        script = s.get();
        input = std::make_unique<Input>(std::move(s));
    }
    // The multi-touch switch is static and outlives the Input. Restoring it here also covers a
    // test that turned it off and then stopped early at a failed ASSERT.
    ~InputTest() override { Input::SetMultiTouchEnabled(true); }

    void Play(const RawInput& frame) {
        script->Push(frame);
        input->NextFrame();
    }

    // Not owned. It is for use only while input holds the fixture's first source, so a test must
    // not call Play after resetting input or swapping the source.
    ScriptedInputSource* script;
    std::unique_ptr<Input> input;
};

TEST_F(InputTest, ScriptPlaysExactlyThenHoldsWithoutEdges) {
    Play(Mouse({5, 6}, true, true, false));
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::mousePosition(), glm::vec2(5, 6));

    // The button is held without a new down edge and the finger first shows up as Moved, so the
    // down edge of the previous frame must be gone while the finger's phase comes through as
    // scripted.
    RawInput f = Fingers({Finger(1, TouchPhase::Moved, {7, 8})});
    f.mouseHeld[0] = true;
    f.escapeDown = true;
    Play(f);
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetKeyDown(kKeyEscape));
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);

    // Out of script: the button stays held, the finger stays put, this frame's edges are gone.
    input->NextFrame();
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetKeyDown(kKeyEscape));
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
}

TEST_F(InputTest, QueriesOutsideTheirRangeAnswerNothing) {
    // Button 0 and escape are both down in this frame, so the false answers below come from the
    // index or key asked for, not from an idle frame. GetTouch differs: with no finger in the
    // frame even index 0 is out of range, and it throws.
    RawInput f = Mouse({1, 1}, true, true, false);
    f.escapeDown = true;
    Play(f);
    EXPECT_FALSE(Input::GetMouseButtonDown(-1));
    EXPECT_FALSE(Input::GetMouseButton(RawInput::kButtons));
    EXPECT_FALSE(Input::GetKeyDown(13));  // only the escape key is known
    EXPECT_THROW(Input::GetTouch(0), std::out_of_range);
    EXPECT_THROW(Input::GetTouch(-1), std::out_of_range);

    input.reset();  // no input at all: nothing pressed, at the origin
    EXPECT_EQ(Input::Current(), nullptr);
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetKeyDown(kKeyEscape));
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_EQ(Input::mousePosition(), glm::vec2(0));
}

TEST_F(InputTest, TapWithinOneFrameShowsItsPressBeforeItsRelease) {
    // One raw report holds press and release. The facade spreads them over two frames: Began now,
    // then Ended at the remembered (10, 20) although the second raw frame is empty, and no finger
    // in the third.
    Play(Fingers({Finger(3, TouchPhase::Ended, {10, 20}, true)}));
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    Play(RawInput{});  // the platform has already dropped the finger
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(0).position, glm::vec2(10, 20));
    Play(RawInput{});
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, SingleTouchReportsTheFirstFingerUntilItEnds) {
    Input::SetMultiTouchEnabled(false);
    struct Step {
        RawInput frame;
        int count;
        std::int64_t reported;  // finger id when count is 1
    } steps[] = {
        {Fingers({Finger(1, TouchPhase::Began, {1, 1})}), 1, 1},
        {Fingers({Finger(1, TouchPhase::Stationary, {1, 1}), Finger(2, TouchPhase::Began, {2, 2})}), 1, 1},
        {Fingers({Finger(1, TouchPhase::Ended, {1, 1}), Finger(2, TouchPhase::Moved, {3, 3})}), 1, 1},
        // The second finger was already down: it is not taken up.
        {Fingers({Finger(2, TouchPhase::Stationary, {3, 3})}), 0, 0},
        {Fingers({Finger(2, TouchPhase::Stationary, {3, 3}), Finger(4, TouchPhase::Began, {4, 4})}), 1, 4},
    };
    for (const Step& s : steps) {
        Play(s.frame);
        ASSERT_EQ(Input::touchCount(), s.count);
        if (s.count == 1) {
            EXPECT_EQ(Input::GetTouch(0).fingerId, s.reported);
        }
    }
    Input::SetMultiTouchEnabled(true);
    // No NextFrame ran since the last step, yet the count goes from 1 to 2. Single-touch mode thus
    // hides fingers from the queries and leaves them in the snapshot, where finger 4 follows
    // finger 2 at index 1.
    EXPECT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(1).fingerId, 4);
}

TEST_F(InputTest, MousePositionFollowsTheFingerAndStaysWhereItLifted) {
    Play(Mouse({50, 50}, false, false, false));
    Play(Fingers({Finger(1, TouchPhase::Began, {10, 10})}));
    EXPECT_EQ(Input::mousePosition(), glm::vec2(10, 10));
    Play(Fingers({Finger(1, TouchPhase::Ended, {12, 14})}));
    Play(RawInput{});  // the raw mouse position reads (0, 0) but the mouse did nothing
    EXPECT_EQ(Input::mousePosition(), glm::vec2(12, 14));
    // A mouse that really moves takes the position back from the lifted finger, even with no
    // button pressed.
    Play(Mouse({30, 40}, false, false, false));
    EXPECT_EQ(Input::mousePosition(), glm::vec2(30, 40));
}

TEST_F(InputTest, SwappedSourceIsReadFromTheNextFrameAndForgetsOldFingers) {
    // The release of finger 1 is due in the next frame. If it survived the swap, the count after
    // NextFrame would be 2 instead of finger 9 alone.
    Play(Fingers({Finger(1, TouchPhase::Ended, {1, 1}, true)}));  // a tap whose end is still owed
    auto touch = std::make_unique<ScriptedInputSource>(true);
    touch->Push(Fingers({Finger(9, TouchPhase::Began, {5, 5})}));
    input->SetSource(std::move(touch));
    ASSERT_EQ(Input::touchCount(), 1);  // this frame's snapshot stands
    EXPECT_EQ(Input::GetTouch(0).fingerId, 1);
    input->NextFrame();
    EXPECT_TRUE(Input::PointerIsTouch());
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 9);
}

// The touch mode: the mouse plays one finger.
TEST(MouseAsTouchTest, MouseButtonBecomesOneFinger) {
    auto inner = std::make_unique<ScriptedInputSource>();
    ScriptedInputSource* script = inner.get();
    Input input(std::make_unique<MouseAsTouchSource>(std::move(inner)));
    EXPECT_TRUE(Input::PointerIsTouch());

    struct Step {
        RawInput mouse;
        int count;
        // Not compared when count is 0, so those rows leave it empty.
        TouchPhase phase;
    } steps[] = {
        {Mouse({10, 10}, false, false, false), 0, {}},
        {Mouse({10, 10}, true, true, false), 1, TouchPhase::Began},
        {Mouse({10, 10}, false, true, false), 1, TouchPhase::Stationary},
        {Mouse({11, 10}, false, true, false), 1, TouchPhase::Moved},
        {Mouse({11, 10}, false, false, true), 1, TouchPhase::Ended},
        {Mouse({11, 10}, false, false, false), 0, {}},
        // A click inside one frame: pressed in that frame, lifted in the next.
        {Mouse({20, 20}, true, false, true), 1, TouchPhase::Began},
        {Mouse({20, 20}, false, false, false), 1, TouchPhase::Ended},
        {Mouse({20, 20}, false, false, false), 0, {}},
        // Up, then down again within one frame: the new press is on.
        {Mouse({30, 30}, true, true, false), 1, TouchPhase::Began},
        {Mouse({30, 30}, true, true, true), 1, TouchPhase::Began},
    };
    // Matches no finger of the first press. Later it holds the id from the latest frame with a
    // finger, so the final row, a release and press in one frame, must differ from the press just
    // before it.
    std::int64_t lastId = -1;
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        script->Push(steps[i].mouse);
        input.NextFrame();
        ASSERT_EQ(Input::touchCount(), steps[i].count);
        if (!steps[i].count) continue;
        const Touch t = Input::GetTouch(0);
        EXPECT_EQ(t.phase, steps[i].phase);
        EXPECT_EQ(t.position, steps[i].mouse.mousePosition);
        if (t.phase == TouchPhase::Began) {
            EXPECT_NE(t.fingerId, lastId);  // every press is a new finger
        }
        lastId = t.fingerId;
    }
    // The last row holds the button down. The wrapper adds a finger to the frame and leaves the
    // mouse state in place.
    EXPECT_TRUE(Input::GetMouseButton(0));  // the mouse itself passes through
}

}  // namespace
}  // namespace engine
