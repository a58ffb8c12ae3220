// The animation components as scripts and scene files see them (engine.Animator, engine.UISkeleton, ...).
#pragma once

namespace engine::lua {
// Registers them once; later calls do nothing.
void RegisterEngineAnim();
}  // namespace engine::lua
