/*
 * Builds the camera matrices and converts between pixels and world points, using nothing but its
 * arguments.
 */
#include "engine/render/camera_math.h"

#include <glm/gtc/matrix_transform.hpp>

namespace engine {

glm::mat4 PerspectiveMatrix(float fovDegrees, float aspect, float nearClip, float farClip) {
    // LH makes the camera look along +z and NO makes clip depth run from -1 to 1; ScreenPointToRay
    // relies on both ends of that range.
    return glm::perspectiveLH_NO(glm::radians(fovDegrees), aspect, nearClip, farClip);
}

glm::mat4 ViewMatrix(const glm::vec3& position, const glm::quat& rotation) {
    const glm::mat4 world = glm::translate(glm::mat4(1), position) * glm::mat4_cast(rotation);
    return glm::inverse(world);
}

Ray ScreenPointToRay(const glm::vec2& pixel, const PixelRect& viewport, const glm::mat4& view,
                     const glm::mat4& projection) {
    const float w = viewport.width > 0 ? viewport.width : 1, h = viewport.height > 0 ? viewport.height : 1;
    // Maps the viewport to -1..1: with x 0 and width 800, pixel 600 becomes 0.5.
    const glm::vec2 ndc((pixel.x - viewport.x) / w * 2 - 1, (pixel.y - viewport.y) / h * 2 - 1);
    const glm::mat4 inv = glm::inverse(projection * view);
    glm::vec4 nearP = inv * glm::vec4(ndc, -1, 1);
    glm::vec4 farP = inv * glm::vec4(ndc, 1, 1);
    // Unprojected points are homogeneous and become positions only after division by w.
    nearP /= nearP.w;
    farP /= farP.w;
    return Ray(glm::vec3(nearP), glm::vec3(farP - nearP));
}

glm::vec3 WorldToScreenPoint(const glm::vec3& world, const PixelRect& viewport, const glm::mat4& view,
                             const glm::mat4& projection) {
    const glm::vec4 v = view * glm::vec4(world, 1);
    glm::vec4 clip = projection * v;
    // A point level with the camera has w 0, and the tiny value avoids dividing by it. Behind the
    // camera w is negative and the pixel comes out mirrored, so callers should check that z is
    // positive.
    if (clip.w == 0) clip.w = 1e-6f;
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    return {viewport.x + (ndc.x + 1) * 0.5f * viewport.width,
            viewport.y + (ndc.y + 1) * 0.5f * viewport.height, v.z};
}

}  // namespace engine
