// The loading screen's panel for a boot that cannot go on: its child "Message" (a text) says what
// failed, and its child "Button_retry" tries that step again; the button is hidden when trying again
// cannot help.
#pragma once

#include <functional>
#include <string>

namespace engine {
class GameObject;
}

namespace startup_error_panel {

// Shows `panel` with `message`, its button running `retry` (empty: no button). A panel without one
// of the children shows what it has.
void Show(engine::GameObject* panel, const std::string& message, std::function<void()> retry);

}  // namespace startup_error_panel
