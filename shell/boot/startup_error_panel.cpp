/*
 * Looks the two children up by name, skips whichever is absent, and activates the panel last, so
 * it appears with its text and button already set.
 */
#include "shell/boot/startup_error_panel.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"

namespace startup_error_panel {

void Show(engine::GameObject* panel, const std::string& message, std::function<void()> retry) {
    if (!panel) return;
    if (engine::Transform* t = panel->transform()->Find("Message"))
        if (auto* text = t->gameObject()->GetComponent<engine::Text>()) text->SetText(message);
    if (engine::Transform* t = panel->transform()->Find("Button_retry")) {
        t->gameObject()->SetActive(static_cast<bool>(retry));
        if (auto* button = t->gameObject()->GetComponent<engine::Button>()) {
            // Without this a second Show would keep the earlier retry attached, and one press
            // would run both.
            button->onClick.RemoveAllListeners();
            if (retry) button->onClick.AddListener(std::move(retry));
        }
    }
    panel->SetActive(true);
}

}  // namespace startup_error_panel
