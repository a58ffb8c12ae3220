#include "engine/console/bind/bind_console.h"

#include "engine/console/log_console.h"
#include "engine/lua/bind.h"
#include "engine/lua/bind/bind_core.h"

namespace engine::lua {

void RegisterEngineConsole() {
    RegisterEngineCore();
    if (reflect::Registry::Global().Has<LogConsole>()) return;

    // Folded, the console is a small button in a corner; open, the log window.
    Class<LogConsole, Behaviour>("engine.LogConsole")
        .Property("open", &LogConsole::isOpen, &LogConsole::SetOpen)
        .Method("Toggle", &LogConsole::Toggle);
}

}  // namespace engine::lua
