// The screen (engine.Screen) and the running application (engine.Application) as scripts see them.
#pragma once

namespace engine::lua {
// Registers them once; later calls do nothing.
void RegisterEnginePlatform();
}  // namespace engine::lua
