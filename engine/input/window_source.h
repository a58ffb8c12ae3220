// The sources of a real run: the window's own raw state, and the touch mode in which the mouse plays
// a single finger, so a desktop run goes through the same pointer rules as a phone.
#pragma once

#include <memory>

#include "engine/input/input_source.h"
#include "engine/platform/window.h"

namespace engine {

// The window's raw state as its latest PollEvents left it. The window is polled by whoever owns the
// frame loop (the render system); the Input facade must run after that poll in frame step 2.
class WindowInputSource final : public InputSource {
public:
    // `pointerIsTouch`: true on a device whose pointer is a finger.
    explicit WindowInputSource(Window& window, bool pointerIsTouch = false)
        : window_(window), touch_(pointerIsTouch) {}

    void NextFrame() override {}
    const RawInput& Frame() const override { return window_.Input(); }
    bool PointerIsTouch() const override { return touch_; }

private:
    Window& window_;
    bool touch_;
};

// Replaces the touches of another source by one finger that follows the primary mouse button: it
// begins when the button goes down, moves or stays with the mouse while held, and ends when the button
// goes up. The mouse state itself passes through unchanged.
class MouseAsTouchSource final : public InputSource {
public:
    explicit MouseAsTouchSource(std::unique_ptr<InputSource> inner);

    void NextFrame() override;
    const RawInput& Frame() const override { return frame_; }
    bool PointerIsTouch() const override { return true; }

private:
    std::unique_ptr<InputSource> inner_;
    RawInput frame_;
    std::int64_t fingerId_ = 0;  // a new id per press, so a press never looks like the one before it
};

enum class PointerMode { Mouse, TouchFromMouse };

// The source of a desktop run: the mouse, or with `--touch` a single finger made from the mouse.
std::unique_ptr<InputSource> MakeWindowInputSource(Window& window, PointerMode mode);

}  // namespace engine
