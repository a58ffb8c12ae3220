// Camera: a perspective view from its object's position along its forward axis, drawn into its
// target texture or the screen. The vertical field of view is in degrees; screen points are in
// pixels with the origin at the bottom left.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/render/camera_math.h"
#include "engine/render/color.h"
#include "engine/render/texture.h"

namespace engine {

namespace gfx {
class Device;
}

enum class CameraClearFlags { SolidColor, Depth, Nothing };

class Camera final : public Behaviour {
public:
    Camera() = default;
    ~Camera() override;

    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    // Cameras draw in increasing depth: those with a target texture first, then the screen ones.
    float depth = 0.0f;
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    Color backgroundColor{0.192f, 0.302f, 0.475f, 0.0f};
    std::uint32_t cullingMask = 0xFFFFFFFFu;  // bit n: draw objects on layer n
    // The part of the target drawn into, in fractions of its size (x, y, width, height).
    PixelRect rect{0, 0, 1, 1};

    // Null: the screen.
    const std::shared_ptr<RenderTexture>& targetTexture() const { return target_; }
    void SetTargetTexture(std::shared_ptr<RenderTexture> t) { target_ = std::move(t); }

    // The first active, enabled camera whose object is tagged "MainCamera", or null.
    static Camera* main();
    // Active, enabled cameras in the order they draw.
    static std::vector<Camera*> allCameras();
    // The same into `out` (cleared first), so a caller that asks every frame reuses its storage.
    static void allCameras(std::vector<Camera*>& out);

    PixelRect pixelRect() const;
    int pixelWidth() const { return static_cast<int>(pixelRect().width); }
    int pixelHeight() const { return static_cast<int>(pixelRect().height); }
    float aspect() const;

    glm::mat4 worldToCameraMatrix() const;
    glm::mat4 projectionMatrix() const;

    // `position` in pixels of the target (x, y; z ignored), origin bottom-left. The ray starts on
    // the near plane.
    Ray ScreenPointToRay(const glm::vec3& position) const;
    // Pixels with z = distance in front of the camera.
    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;

    // Draws this camera's view now, into its target (the render system does this every frame).
    void Render();

    void OnAttached() override;

private:
    std::shared_ptr<RenderTexture> target_;
};

}  // namespace engine
