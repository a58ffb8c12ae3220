// The user-interface types as scripts see them (engine.Text, engine.Image, engine.Button, ...).
#pragma once

namespace engine::lua {
// Registers them once; later calls do nothing.
void RegisterEngineUi();
}  // namespace engine::lua
