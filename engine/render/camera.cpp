/*
 * Keeps each attached camera in the shared live list until it is destroyed, and works out from
 * that list which cameras draw and in what order. The view is computed on demand: pixelRect feeds
 * aspect, aspect feeds the projection, and the two point conversions pass all of it to the free
 * functions of camera_math. No matrix is cached, so a moved object, a new target or a changed
 * field counts from the next call.
 */
#include "engine/render/camera.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/platform/screen.h"
#include "engine/render/render_registry.h"
#include "engine/render/render_system.h"

namespace engine {

Camera::~Camera() {
    LiveCameras().Remove(this);
}
void Camera::OnAttached() {
    LiveCameras().Add(this);
}

Camera* Camera::main() {
    for (Camera* c : LiveCameras().items())
        if (c->isActiveAndEnabled() && !c->IsMarkedForDestroy() && c->gameObject()->tag == "MainCamera")
            return c;
    return nullptr;
}

std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out;
    allCameras(out);
    return out;
}

void Camera::allCameras(std::vector<Camera*>& out) {
    out.clear();
    for (Camera* c : LiveCameras().items())
        if (c->isActiveAndEnabled() && !c->IsMarkedForDestroy()) out.push_back(c);
    // With a texture camera of depth 5 and screen cameras of depth 0 and -1, the order is 5, -1,
    // 0.
    auto before = [](const Camera* a, const Camera* b) {
        const bool at = a->targetTexture() != nullptr, bt = b->targetTexture() != nullptr;
        if (at != bt) return at;
        return a->depth < b->depth;
    };
    // Stable, so cameras of equal depth keep the order they were made in; an insertion sort, as
    // there are a few cameras and std::stable_sort would take a scratch buffer every frame.
    for (std::size_t i = 1; i < out.size(); ++i) {
        Camera* c = out[i];
        std::size_t j = i;
        for (; j > 0 && before(c, out[j - 1]); --j) out[j] = out[j - 1];
        out[j] = c;
    }
}

PixelRect Camera::pixelRect() const {
    const float w = target_ ? float(target_->width()) : float(Screen::Width());
    const float h = target_ ? float(target_->height()) : float(Screen::Height());
    const float x0 = std::clamp(rect.x, 0.0f, 1.0f), y0 = std::clamp(rect.y, 0.0f, 1.0f);
    // The far edges are clamped to no less than the near ones, so a negative size becomes zero. On
    // an 800 pixel wide target, x 0.75 with width 0.5 gives x 600 and width 200.
    const float x1 = std::clamp(rect.x + rect.width, x0, 1.0f),
                y1 = std::clamp(rect.y + rect.height, y0, 1.0f);
    return {x0 * w, y0 * h, (x1 - x0) * w, (y1 - y0) * h};
}

float Camera::aspect() const {
    const PixelRect r = pixelRect();
    // A target of zero height would divide by zero, so the ratio falls back to 1.
    return r.height > 0 ? r.width / r.height : 1.0f;
}

glm::mat4 Camera::worldToCameraMatrix() const {
    return ViewMatrix(transform()->position(), transform()->rotation());
}

glm::mat4 Camera::projectionMatrix() const {
    return PerspectiveMatrix(fieldOfView, aspect(), nearClipPlane, farClipPlane);
}

Ray Camera::ScreenPointToRay(const glm::vec3& position) const {
    // The engine:: prefix is needed because the member of the same name hides the free function.
    return engine::ScreenPointToRay(glm::vec2(position), pixelRect(), worldToCameraMatrix(),
                                    projectionMatrix());
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
    return engine::WorldToScreenPoint(world, pixelRect(), worldToCameraMatrix(), projectionMatrix());
}

void Camera::Render() {
    if (auto* rs = RenderSystem::Current()) rs->RenderCamera(*this);
}

}  // namespace engine
