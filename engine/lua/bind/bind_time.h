// The engine's clock (engine.Time) and its layer names (engine.LayerMask) as scripts see them.
#pragma once

namespace engine::lua {
// Part of RegisterEngineCore.
void RegisterEngineTime();
}  // namespace engine::lua
