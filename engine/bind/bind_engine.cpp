/*
 * Gathers the modules' binding functions into one call, run in a fixed order with the core first;
 * a new module's types become part of it when its own function is added to the list.
 */
#include "engine/bind/bind_engine.h"

#include "engine/anim/bind/bind_anim.h"
#include "engine/catalog/bind/bind_catalog.h"
#include "engine/console/bind/bind_console.h"
#include "engine/lua/bind/bind_core.h"
#include "engine/physics/bind/bind_physics.h"
#include "engine/platform/bind/bind_platform.h"
#include "engine/prefs/bind/bind_prefs.h"
#include "engine/render/bind/bind_render.h"
#include "engine/ui/bind/bind_ui.h"

namespace engine::lua {

void RegisterEngineBindings() {
    RegisterEngineCore();
    RegisterEnginePlatform();
    RegisterEnginePrefs();
    RegisterEngineCatalog();
    RegisterEngineRender();
    RegisterEngineUi();
    RegisterEnginePhysics();
    RegisterEngineAnim();
    RegisterEngineConsole();
}

}  // namespace engine::lua
