// Clip files: node animations written by hand, for objects that are not skinned models.
//
//     { "name": "bob", "length": 2, "target": "prefabs/crate",
//       "curves": [ { "path": "Lid", "property": "position", "interpolation": "linear",
//                     "keys": [[0, 0, 0.5, 0], [1, 0, 0.8, 0], [2, 0, 0.5, 0]] } ] }
//
// "property" is "position", "scale", "euler" (degrees: each key [time, x, y, z]) or "rotation" (each key
// [time, x, y, z, w]); "interpolation" "linear" (the default) or "step". "name" defaults to the file's,
// "length" to the last key's time. "target", when given, is the address of the prefab or model whose
// hierarchy the paths name; the pack tool checks them against it. Docs: docs/animation.md.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/anim/animation_clip.h"

namespace engine {

struct ClipFile {
    std::shared_ptr<AnimationClip> clip;
    std::string target;  // empty when the file names none
};

// Throws std::runtime_error "<file>: ..." for a file that is not a well-formed clip.
ClipFile ReadClipFile(std::span<const std::uint8_t> bytes, const std::string& file, std::string defaultName);

}  // namespace engine
