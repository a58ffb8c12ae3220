// The rendering assets as scripts see them: engine.Material, engine.Shader, engine.Texture (with
// engine.Texture2D and engine.RenderTexture) and engine.Mesh.
#pragma once

namespace engine::lua {
// Part of RegisterEngineRender.
void RegisterRenderAssets();
}  // namespace engine::lua
