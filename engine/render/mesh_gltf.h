// Meshes from glTF 2.0 files: JSON with embedded data URIs, or binary .glb. The reader takes the first
// mesh of a file, one submesh per triangle primitive, and trusts nothing in it: a file comes from a
// content bundle, so every count, offset and index is checked before anything is allocated or read.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

#include "engine/render/mesh.h"

namespace engine {

// What a mesh file may make: far more than a game mesh needs, far less than would exhaust a phone's memory.
inline constexpr std::size_t kMaxMeshFileVertices = std::size_t{1} << 22;
inline constexpr std::size_t kMaxMeshFileIndices = std::size_t{1} << 24;

// Why a mesh file was refused; the message starts with the file's name.
class MeshFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The first mesh of the glTF file in `bytes`, named `name`. The file is checked whole before the mesh
// is made: a file the parser refuses, an accessor outside its buffer, a stream whose length is not its
// primitive's vertex count, an index past its own primitive's vertices, or more than
// kMaxMeshFileVertices vertices or kMaxMeshFileIndices indices throw MeshFileError starting with `file`.
// Nothing outside the bytes is read (buffers in other files are refused) and images are not decoded.
std::shared_ptr<Mesh> ReadGltfMesh(std::span<const std::uint8_t> bytes, bool binary, std::string name,
                                   const std::string& file);

}  // namespace engine
