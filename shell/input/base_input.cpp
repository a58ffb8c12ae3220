/*
 * Reads the engine's input afresh on each call and stores nothing between frames.
 */
#include "shell/input/base_input.h"

#include "engine/input/input.h"

using engine::Input;
using engine::TouchPhase;

bool MouseInput::Down() const {
    return Input::GetMouseButtonDown(0);
}
bool MouseInput::Up() const {
    return Input::GetMouseButtonUp(0);
}
bool MouseInput::Press() const {
    return Input::GetMouseButton(0);
}
engine::Vector2 MouseInput::mousePosition() const {
    return Input::mousePosition();
}

bool TouchInput::Down() const {
    return Input::touchCount() == 1 && Input::GetTouch(0).phase == TouchPhase::Began;
}
bool TouchInput::Up() const {
    // The count is checked first, so GetTouch(0) is asked only when a touch exists.
    if (Input::touchCount() != 1) return false;
    const TouchPhase p = Input::GetTouch(0).phase;
    return p == TouchPhase::Ended || p == TouchPhase::Canceled;
}
// Still true in the frame where the finger lifts, so Up and Press can hold together.
bool TouchInput::Press() const {
    return Input::touchCount() == 1;
}
engine::Vector2 TouchInput::mousePosition() const {
    return Input::touchCount() == 1 ? Input::GetTouch(0).position : engine::Vector2(0, 0);
}
