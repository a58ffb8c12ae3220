// Checked reading of the accessors of a parsed glTF 2.0 file (engine/render/gltf_file.h) for models: every
// accessor's view, buffer, type, component kind and element range is checked (with arithmetic that cannot
// wrap) before a byte of it is read. Internal to engine/anim.
#pragma once

#include <tiny_gltf.h>

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine::gltf {

// A refusal: "<file>: glTF: <what>".
std::runtime_error Error(const std::string& file, const std::string& what);

// Accessor `index` as floats, `components` per element (1 SCALAR, 2 VEC2, 3 VEC3, 4 VEC4, 16 MAT4).
// Float components are taken as they are; with `normalized`, unsigned byte and short components (and
// signed ones) are taken as the fractions the glTF rules give them. `what` names the accessor in errors.
std::vector<float> Floats(const tinygltf::Model& m, int index, int components, bool normalized,
                          const std::string& file, const std::string& what);
// Accessor `index` as unsigned integers (unsigned byte, short or int components).
std::vector<std::uint32_t> Uints(const tinygltf::Model& m, int index, int components, const std::string& file,
                                 const std::string& what);
// The element count of accessor `index` without reading it (for limits checked up front).
std::size_t Count(const tinygltf::Model& m, int index, const std::string& file, const std::string& what);

}  // namespace engine::gltf
