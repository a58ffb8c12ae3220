#include "engine/input/window_source.h"

namespace engine {

MouseAsTouchSource::MouseAsTouchSource(std::unique_ptr<InputSource> inner) : inner_(std::move(inner)) {
    frame_.touches.reserve(1);
}

void MouseAsTouchSource::NextFrame() {
    inner_->NextFrame();
    const RawInput& in = inner_->Frame();
    const bool wasHeld = frame_.mouseHeld[0];
    const glm::vec2 was = frame_.mousePosition;

    for (int i = 0; i < RawInput::kButtons; ++i) {
        frame_.mouseDown[i] = in.mouseDown[i];
        frame_.mouseHeld[i] = in.mouseHeld[i];
        frame_.mouseUp[i] = in.mouseUp[i];
    }
    frame_.mousePosition = in.mousePosition;
    frame_.escapeDown = in.escapeDown;
    frame_.functionKeysDown = in.functionKeysDown;
    frame_.quitRequested = in.quitRequested;
    frame_.touches.clear();

    const bool down = in.mouseDown[0], up = in.mouseUp[0], held = in.mouseHeld[0];
    RawTouch t;
    t.fingerId = fingerId_;
    t.position = in.mousePosition;
    if (down && !(up && held)) {
        // A press, or a click that went down and up within this frame: the finger ends at once then,
        // and the facade shows its press before its release.
        t.fingerId = ++fingerId_;
        t.phase = up ? TouchPhase::Ended : TouchPhase::Began;
        t.beganThisFrame = true;
    } else if (down) {
        // Up and then down again within one frame: the new press is what is still there.
        t.fingerId = ++fingerId_;
        t.phase = TouchPhase::Began;
        t.beganThisFrame = true;
    } else if (up && wasHeld) {
        t.phase = TouchPhase::Ended;
        t.delta = in.mousePosition - was;
    } else if (held && wasHeld) {
        t.delta = in.mousePosition - was;
        t.phase = t.delta == glm::vec2(0) ? TouchPhase::Stationary : TouchPhase::Moved;
    } else {
        return;  // no finger on the glass
    }
    frame_.touches.push_back(t);
}

std::unique_ptr<InputSource> MakeWindowInputSource(Window& window, PointerMode mode) {
    auto raw = std::make_unique<WindowInputSource>(window);
    if (mode == PointerMode::Mouse) return raw;
    return std::make_unique<MouseAsTouchSource>(std::move(raw));
}

}  // namespace engine
