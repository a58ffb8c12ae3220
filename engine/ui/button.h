// Button: a pressable user-interface element. The event system presses it when the pointer goes
// down on it (or on a graphic under it) and clicks it when the pointer comes up still over it; the
// target graphic shows the state through its tint, leaving its own colour to the scripts.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/render/color.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_event.h"

namespace engine {

struct ColorBlock {
    Color normalColor{1, 1, 1, 1};
    Color pressedColor{0.784f, 0.784f, 0.784f, 1};
    Color disabledColor{0.784f, 0.784f, 0.784f, 0.502f};
};

class Button final : public Behaviour {
public:
    bool interactable = true;
    // The graphic whose tint shows the state; the first graphic of this object when left empty.
    Ref<Graphic> targetGraphic;
    ColorBlock colors;
    UIEvent onClick;

    bool isPressed() const { return pressed_; }
    // Interactable, enabled and active.
    bool IsInteractable() const { return interactable && isActiveAndEnabled(); }

    // Fires onClick as a click would (scripts and tests use it; the event system calls it on release).
    void Press();

    // Called by the event system.
    void SetPressed(bool pressed);

    void Awake() override;
    void Update() override { ApplyLook(); }
    void OnDisable() override;

private:
    void ApplyLook();
    bool pressed_ = false;
};

}  // namespace engine
