/*
 * Declares LogConsole to the script layer as a Behaviour with one property and one method.
 */
#include "engine/console/bind/bind_console.h"

#include "engine/console/log_console.h"
#include "engine/lua/bind.h"
#include "engine/lua/bind/bind_core.h"

namespace engine::lua {

void RegisterEngineConsole() {
    RegisterEngineCore();
    // The registry itself serves as the once-only guard, so a repeat call leaves before declaring
    // the class again.
    if (reflect::Registry::Global().Has<LogConsole>()) return;

    Class<LogConsole, Behaviour>("engine.LogConsole")
        .Doc("The in-game log console: folded, a small button in a corner; open, the log window.")
        .Property("open", &LogConsole::isOpen, &LogConsole::SetOpen)
        .Doc("Whether the log window shows.")
        .Method("Toggle", &LogConsole::Toggle)
        .Doc("Opens it when folded, folds it when open.");
}

}  // namespace engine::lua
