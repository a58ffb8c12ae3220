// The rendering types as scripts and scene files see them (engine.Camera, engine.Light).
#pragma once

namespace engine::lua {
// Registers them once; later calls do nothing.
void RegisterEngineRender();
}  // namespace engine::lua
