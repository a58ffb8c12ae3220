// The catalog's own assets as scripts see them: loaded prefabs (engine.Prefab), which
// engine.Object.Instantiate copies into the scene, and text files (engine.TextAsset).
#pragma once

namespace engine::lua {
// Registers them once; later calls do nothing.
void RegisterEngineCatalog();
}  // namespace engine::lua
