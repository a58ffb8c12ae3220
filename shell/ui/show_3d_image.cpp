/*
 * Shows a model, loaded asynchronously, in a RawImage by way of a camera that draws into a
 * texture. ShowModel releases the previous request, hides the image and starts a new request,
 * whose completion leads to Arrived, where the model is set up and the image revealed. handle is
 * what gets released, while serial tells the current request from earlier ones.
 */
#include "shell/ui/show_3d_image.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/shader.h"
#include "shell/ui/model_source.h"

namespace {
constexpr int kTextureSize = 256;
constexpr int kDepthBuffer = 4;
}  // namespace

void Show3DImage::Start() {
    if (!modelPath.empty()) ShowModel(modelPath, false);
}

void Show3DImage::ShowModel(const std::string& path, bool isShadow) {
    ModelSource* source = ModelSource::Current();
    if (handle != 0 && source) source->ReleaseInstance(handle);
    handle = 0;

    if (engine::RawImage* img = rawImage.Get()) {
        // A second call while the image is still hidden must not save the transparent colour as
        // the one to restore.
        if (!hidden) shownColor = img->color;
        img->color = engine::Color(img->color.r, img->color.g, img->color.b, 0.0f);
        hidden = true;
    }
    if (!source) {
        engine::log::Error("Show3DImage: no model source, cannot show " + path);
        return;
    }
    engine::Transform* anchor = genPos.Get();
    const engine::Vector3 at = anchor ? anchor->position() : engine::Vector3(0);
    const engine::Quaternion turn = anchor ? anchor->rotation() : engine::Quaternion(1, 0, 0, 0);
    // The completion carries this number because the request's id is known only once
    // InstantiateAsync returns.
    const std::uint64_t mine = ++serial;
    // Held by Ref, as this component may be destroyed before the model arrives.
    engine::Ref<Show3DImage> self(this);
    handle =
        source->InstantiateAsync(path, at, turn, anchor, [self, mine, isShadow](engine::GameObject* model) {
            if (Show3DImage* me = self.Get()) me->Arrived(mine, model, isShadow);
        });
}

void Show3DImage::Arrived(std::uint64_t mine, engine::GameObject* model, bool isShadow) {
    // A request replaced by a later one was released; whatever it brings is not ours to show.
    if (isDestroy || mine != serial) return;
    // The image stays hidden after a failure, until a later model arrives.
    if (!model) {
        engine::log::Warning("Show3DImage: the model could not be instantiated");
        return;
    }
    // The preview holds the model still at the anchor: a body on its root would otherwise fall away.
    if (auto* body = model->GetComponent<engine::Rigidbody>()) body->SetIsKinematic(true);
    model->transform()->SetLocalPosition(engine::Vector3(0));
    model->transform()->SetLocalRotation(engine::Quaternion(1, 0, 0, 0));

    // Shared by this component, the camera and the image, so it lives until the last of them lets
    // go.
    renderTexture = std::make_shared<engine::RenderTexture>(kTextureSize, kTextureSize, kDepthBuffer);
    if (engine::Camera* cam = camera.Get()) cam->SetTargetTexture(renderTexture);
    if (engine::RawImage* img = rawImage.Get()) {
        img->texture = renderTexture;
        img->color = shownColor;
    }
    hidden = false;

    auto unlitColor = engine::Shader::Find("Unlit/Color");
    auto unlitTexture = engine::Shader::Find("Unlit/Texture");
    for (engine::MeshRenderer* r : model->GetComponentsInChildren<engine::MeshRenderer>(true)) {
        for (const auto& m : r->materials()) {
            if (!m) continue;
            if (isShadow) {
                // Unlit black on every material leaves only the model's silhouette.
                m->SetShader(unlitColor);
                m->SetColor("_Color", engine::Color(0, 0, 0, 1));
            } else {
                m->SetShader(unlitTexture);
            }
        }
    }
}

void Show3DImage::OnDestroy() {
    // Set first, so that Arrived does nothing from here on.
    isDestroy = true;
    if (handle != 0)
        if (ModelSource* source = ModelSource::Current()) source->ReleaseInstance(handle);
    handle = 0;
    // The comparisons leave alone a texture that someone else has put on the camera or image
    // since.
    if (renderTexture) {
        // Let go of the texture everywhere, so it is actually freed.
        if (engine::Camera* cam = camera.Get(); cam && cam->targetTexture() == renderTexture)
            cam->SetTargetTexture(nullptr);
        if (engine::RawImage* img = rawImage.Get(); img && img->texture == renderTexture)
            img->texture = nullptr;
        renderTexture.reset();
    }
}
