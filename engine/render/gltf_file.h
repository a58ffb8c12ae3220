// A glTF 2.0 file parsed from its own bytes, for the readers of its parts: meshes (mesh_gltf.h), and the
// skins and animations of models. Nothing outside the bytes is read (buffers in other files are refused,
// images are not decoded), and a .glb's chunk layout is checked before the parser sees it.
#pragma once

#include <tiny_gltf.h>

#include <cstdint>
#include <span>
#include <string>

namespace engine {

// Throws MeshFileError (mesh_gltf.h) "<file>: glTF: <reason>" for a file the parser refuses.
tinygltf::Model ParseGltfFile(std::span<const std::uint8_t> bytes, bool binary, const std::string& file);

}  // namespace engine
