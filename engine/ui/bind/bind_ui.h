// The user-interface types as scripts and scene files see them (engine.Text, engine.Image, engine.Button,
// engine.RectTransform, ...), with the rendering types they refer to.
#pragma once

namespace engine::lua {
// Registers them once; later calls do nothing.
void RegisterEngineUi();
}  // namespace engine::lua
