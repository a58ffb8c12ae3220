// Linear RGBA colour with float channels, the engine's colour type.
#pragma once

#include <glm/vec4.hpp>

namespace engine {

using Color = glm::vec4;

namespace colors {
inline constexpr Color kWhite{1, 1, 1, 1};
inline constexpr Color kBlack{0, 0, 0, 1};
inline constexpr Color kClear{0, 0, 0, 0};
}  // namespace colors

}  // namespace engine
