// Every engine type scripts and scene files can reach, behind one call: each module's binding lives
// beside its module (engine/<module>/bind/); this joins them, as shell/bind does for the shell.
#pragma once

namespace engine::lua {
// Registers them once; later calls do nothing. Call before the first script environment is created.
void RegisterEngineBindings();
}  // namespace engine::lua
