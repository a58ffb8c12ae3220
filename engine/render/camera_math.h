// Camera projection in the engine's left-handed frame (x right, y up, the camera looking along +z),
// kept apart from the Camera component so picking can be tested without a window.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/math.h"

namespace engine {

// A pixel rectangle, origin bottom-left.
struct PixelRect {
    float x = 0, y = 0, width = 0, height = 0;
};

// `fovDegrees` is the vertical field of view.
glm::mat4 PerspectiveMatrix(float fovDegrees, float aspect, float nearClip, float farClip);
// World to camera: the inverse of the camera's position and rotation (its scale is ignored).
glm::mat4 ViewMatrix(const glm::vec3& position, const glm::quat& rotation);

// The ray from the near plane through `pixel` (origin bottom-left) of `viewport`.
Ray ScreenPointToRay(const glm::vec2& pixel, const PixelRect& viewport, const glm::mat4& view,
                     const glm::mat4& projection);
// The pixel (origin bottom-left) where `world` lands, with z = distance along the view axis.
glm::vec3 WorldToScreenPoint(const glm::vec3& world, const PixelRect& viewport, const glm::mat4& view,
                             const glm::mat4& projection);

}  // namespace engine
