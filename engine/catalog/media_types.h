// The asset types that need the renderer or the audio decoder: "texture" (PNG, JPEG, TGA, BMP),
// "audio" (WAV, Ogg Vorbis... decoded to PCM), "mesh" (built-in primitives and glTF files) and "material"
// (a shader name with property values). Call once at start-up, before the catalog loads. The render
// components that scene files name (MeshFilter, MeshRenderer) are registered by the render binding.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "engine/render/mesh.h"

namespace engine::catalog {

void RegisterMediaTypes();

// The first mesh of a glTF file (JSON with embedded data URIs, or binary .glb), one submesh per triangle
// primitive. The file is checked whole before the mesh is made: a file the reader refuses, an accessor
// outside its buffer, a stream whose length is not its primitive's vertex count, an index past its own
// primitive's vertices, or more than 4194304 vertices or 16777216 indices throw CatalogError starting with
// `name`. Nothing outside the bytes is read (buffers in other files are refused).
std::shared_ptr<Mesh> ReadGltfMesh(std::span<const std::uint8_t> bytes, bool binary, std::string name);

}  // namespace engine::catalog
