// The log console as scripts and scene files see it (engine.LogConsole).
#pragma once

namespace engine::lua {
// Registers it once; later calls do nothing.
void RegisterEngineConsole();
}  // namespace engine::lua
