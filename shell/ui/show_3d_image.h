// Show3DImage: shows a 3D model inside the flat user interface. The model is instantiated under an
// anchor and held there (a rigid body on its root is made kinematic), a dedicated camera renders it
// into a fresh 256 x 256 texture, and a raw image shows that texture, either in the model's own
// textures or as a black silhouette, always unlit. While a model loads the raw image is fully
// transparent.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/texture.h"
#include "engine/ui/raw_image.h"

class Show3DImage : public engine::Behaviour {
public:
    std::string modelPath;
    engine::Ref<engine::Transform> genPos;
    engine::Ref<engine::RawImage> rawImage;
    engine::Ref<engine::Camera> camera;

    // Replaces the current model by the model of `path` (an asset key), as a silhouette when `isShadow`.
    void ShowModel(const std::string& path, bool isShadow);

    void Start() override;
    void OnDestroy() override;

    // For tests: the texture of the latest model, and whether a request is outstanding.
    const std::shared_ptr<engine::RenderTexture>& currentTexture() const { return renderTexture; }

private:
    void Arrived(std::uint64_t serial, engine::GameObject* model, bool isShadow);

    bool isDestroy = false;
    std::uint64_t handle = 0;
    std::shared_ptr<engine::RenderTexture> renderTexture;

    // The image's colour before the preview hid it. Taken only when the image is not already hidden,
    // so a request made while another loads (or after one failed) still brings the image back.
    engine::Color shownColor{1, 1, 1, 1};
    bool hidden = false;
    std::uint64_t serial = 0;  // of the latest request; earlier completions are stale
};
