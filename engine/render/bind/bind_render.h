// The rendering types as scripts and scene files see them: engine.Camera, engine.Light, the components
// that draw meshes (engine.MeshFilter, engine.MeshRenderer, engine.SkinnedMeshRenderer) and the assets
// they draw with (engine.Material, engine.Shader, engine.Texture, engine.Mesh).
#pragma once

namespace engine::lua {
// Registers them once; later calls do nothing. Scene files can name these components only after it.
void RegisterEngineRender();
}  // namespace engine::lua
