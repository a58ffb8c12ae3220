// The animation asset types of the asset catalog: "model" (glTF 2.0 .gltf/.glb with skins and animations),
// "clip" (clip files), "controller" (animator controller files) and "skeleton" (2D skeleton files), and
// the fields scene and prefab files set on the animation components (ModelRoot.model, Animator.controller,
// UISkeleton / WorldSkeleton .skeleton ...). Call once at start-up, beside RegisterMediaTypes.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine::anim {

void RegisterAnimationTypes();

// The addresses an asset of these types needs loaded first (a controller's clip sources, a skeleton's
// texture); empty for the other types. Throws std::runtime_error "<file>: ..." for a malformed file.
std::vector<std::string> DependenciesOf(std::string_view type, std::span<const std::uint8_t> bytes,
                                        const std::string& file);

}  // namespace engine::anim
