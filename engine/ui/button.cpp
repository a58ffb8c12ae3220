/*
 * Runs click listeners and tints a button's target graphic after its state, which ApplyLook
 * recomputes on waking, pressing, disabling and each update.
 */
#include "engine/ui/button.h"

#include <algorithm>

#include "engine/core/errors.h"
#include "engine/core/game_object.h"

namespace engine {

int UIEvent::AddListener(std::function<void()> fn) {
    // An empty function is not stored and uses up no number.
    if (!fn) return 0;
    listeners_.push_back({next_, std::move(fn)});
    return next_++;
}

void UIEvent::RemoveListener(int id) {
    std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
}

void UIEvent::Invoke() {
    // Listeners may add or remove others while running; the copy keeps the loop valid, and one
    // removed meanwhile still runs this time.
    const auto snapshot = listeners_;
    for (const auto& e : snapshot) Guarded("UI event listener", [&] { e.fn(); });
}

void Button::Awake() {
    if (!targetGraphic) targetGraphic = gameObject()->GetComponent<Graphic>();
    ApplyLook();
}

void Button::Press() {
    if (IsInteractable()) onClick.Invoke();
}

void Button::SetPressed(bool pressed) {
    // A press on a button that is not interactable leaves it unpressed.
    pressed_ = pressed && IsInteractable();
    ApplyLook();
}

void Button::OnDisable() {
    pressed_ = false;
    ApplyLook();
}

void Button::ApplyLook() {
    Graphic* g = targetGraphic.Get();
    if (!g) return;
    if (!interactable)
        g->SetTint(colors.disabledColor);
    else if (pressed_)
        g->SetTint(colors.pressedColor);
    else
        g->SetTint(colors.normalColor);
}

}  // namespace engine
