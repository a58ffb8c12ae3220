#include "shell/ui/fixed_camera_to_width.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "shell/ui/d3_anchors.h"

float FixedCameraToWidth::FitFieldOfView(float fov1, float bgWidth, float bgHeight, int width, int height) {
    // Each step is rounded to float as written, so the result matches the original arithmetic bit
    // for bit.
    const float distance = (bgHeight * 0.5f) / std::tan(fov1 * 0.5f * engine::Deg2Rad);
    const float visible = bgWidth / static_cast<float>(width) * static_cast<float>(height);
    return 2.0f * engine::Rad2Deg * std::atan((visible * 0.5f) / distance);
}

void FixedCameraToWidth::Start() {
    auto* camera = gameObject()->GetComponent<engine::Camera>();
    if (!camera) return;
    const int w = engine::Screen::Width(), h = engine::Screen::Height();
    // Without a screen size there is nothing to fit to (and the division would give infinity).
    if (w <= 0 || h <= 0) return;
    const float fov1 = camera->fieldOfView;
    const float fov2 = FitFieldOfView(fov1, bgWidth, bgHeight, w, h);
    camera->fieldOfView = fov2;
    for (auto& anchor : D3Anchors)
        if (::D3Anchors* a = anchor.Get(); a && !a->IsMarkedForDestroy())
            a->Anchors(fov1, fov2, camera->transform());
}
