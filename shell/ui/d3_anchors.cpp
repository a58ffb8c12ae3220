#include "shell/ui/d3_anchors.h"

#include <cmath>

#include "engine/core/transform.h"

void D3Anchors::Anchors(float fov1, float fov2, engine::Transform* camera) {
    if (!camera) return;
    const engine::Vector3 camPos = camera->position();
    const engine::Quaternion camRot = camera->rotation();
    // In the camera's frame (rotation only: its scale does not apply).
    engine::Vector3 v = glm::inverse(camRot) * (transform()->position() - camPos);
    const float a = std::tan(fov1 * 0.5f * engine::Deg2Rad);
    const float b = std::tan(fov2 * 0.5f * engine::Deg2Rad);
    // At depth v.z the bottom edge lies at -v.z * a before and -v.z * b after.
    v.y = v.y + v.z * a - v.z * b;
    transform()->SetPosition(camPos + camRot * v);
}
