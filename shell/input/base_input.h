// The pointer sources: one pointer read either from the primary mouse button or from a single
// finger. The level picking reads them directly, so their answers are per frame and raw: no UI
// filtering, no gestures.
#pragma once

#include "engine/core/object.h"
#include "engine/core/transform.h"

// An engine object, so that a script holding the source of an input manager gets a weak handle that
// reads as destroyed once the manager is gone.
class _BaseInput : public engine::Object {
public:
    virtual ~_BaseInput() = default;

    // The pointer went down in this frame.
    virtual bool Down() const { return false; }
    // The pointer went up, or was cancelled, in this frame.
    virtual bool Up() const { return false; }
    // The pointer is down now.
    virtual bool Press() const { return false; }
    // Screen pixels, origin bottom-left.
    virtual engine::Vector2 mousePosition() const { return {0, 0}; }
    // Kept for scripts that call it; the sources read the engine's input directly and need no step.
    virtual void Update() {}
};

class MouseInput : public _BaseInput {
public:
    bool Down() const override;
    bool Up() const override;
    bool Press() const override;
    engine::Vector2 mousePosition() const override;
};

// Any number of fingers but one reads as no pointer: down, up and press are false and the position is
// (0, 0), which the input manager treats as leaving the screen.
class TouchInput : public _BaseInput {
public:
    bool Down() const override;
    bool Up() const override;
    bool Press() const override;
    engine::Vector2 mousePosition() const override;
};
