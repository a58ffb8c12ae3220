#include "shell/input/bind/bind_input.h"

#include "engine/lua/bind.h"
#include "engine/lua/bind/bind_core.h"
#include "shell/input/input_manager.h"

void RegisterShellInput() {
    engine::lua::RegisterEngineCore();
    if (engine::reflect::Registry::Global().Has<InputManager>()) return;

    // Known to scripts so that Launcher.inputManager hands out a handle; it publishes no member of its
    // own yet.
    engine::lua::Class<InputManager, engine::Object>("InputManager");
}
