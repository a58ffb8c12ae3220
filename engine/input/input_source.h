// Where the game's raw input comes from: the window's events, the mouse standing in for a finger, or a
// script of frames in tests. The Input facade reads exactly one source at a time and can swap it.
#pragma once

#include "engine/platform/raw_input.h"

namespace engine {

class InputSource {
public:
    virtual ~InputSource() = default;

    // Moves to the next frame's raw state. Called once per frame by the Input facade, after the
    // platform has taken in that frame's events.
    virtual void NextFrame() = 0;
    // This frame's raw state; stays valid until the next NextFrame.
    virtual const RawInput& Frame() const = 0;
    // Whether the game's pointer is a finger (a phone, or a desktop run in touch mode) rather than the
    // mouse. The pointer-event layer picks its reading of the raw state from this.
    virtual bool PointerIsTouch() const = 0;
};

}  // namespace engine
