// Bindings of the engine core's types: engine.Object, engine.GameObject, engine.Component,
// engine.Behaviour and engine.Transform.
#pragma once

namespace engine::lua {

// Registers them once; later calls do nothing. Call before the first environment is created (or
// call Env::Publish afterwards).
void RegisterEngineCore();

}  // namespace engine::lua
