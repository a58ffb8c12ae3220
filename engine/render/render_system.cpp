#include "engine/render/render_system.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/engine.h"
#include "engine/core/errors.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/image_io.h"
#include "engine/render/light.h"
#include "engine/render/render_registry.h"
#include "engine/render/renderer.h"

namespace engine {
namespace {

// The six planes of a view-projection matrix (pointing inwards), to skip objects out of view.
struct Frustum {
    glm::vec4 planes[6];
    explicit Frustum(const glm::mat4& vp) {
        const glm::mat4 m = glm::transpose(vp);
        planes[0] = m[3] + m[0];
        planes[1] = m[3] - m[0];
        planes[2] = m[3] + m[1];
        planes[3] = m[3] - m[1];
        planes[4] = m[3] + m[2];
        planes[5] = m[3] - m[2];
    }
    bool Overlaps(const Bounds& b) const {
        for (const auto& p : planes) {
            const glm::vec3 n(p);
            // The box corner furthest along the plane's normal decides.
            const float reach = glm::dot(glm::abs(n), b.extents);
            if (glm::dot(n, b.center) + p.w + reach < 0) return false;
        }
        return true;
    }
};

}  // namespace

RenderSystem::RenderSystem(Window& window) : window_(window) {
    device_ = std::make_unique<gfx::Device>(window);
}

RenderSystem::~RenderSystem() = default;

RenderSystem* RenderSystem::Current() {
    return SingleInstance<RenderSystem>::Current();
}

void RenderSystem::Poll() {
    window_.PollEvents();
    Engine* e = Engine::Current();
    if (!e) return;
    const RawInput& in = window_.Input();
    if (in.enteredBackground) e->SetPaused(true);
    if (in.enteredForeground) e->SetPaused(false);
    if (in.quitRequested) e->RequestQuit();
}

int RenderSystem::AddOverlay(int order, Overlay draw) {
    const int id = nextOverlay_++;
    overlays_.push_back(std::make_shared<OverlayEntry>(OverlayEntry{id, order, std::move(draw)}));
    std::stable_sort(overlays_.begin(), overlays_.end(),
                     [](const auto& a, const auto& b) { return a->order < b->order; });
    return id;
}

void RenderSystem::RemoveOverlay(int id) {
    std::erase_if(overlays_, [id](const auto& o) {
        if (o->id != id) return false;
        o->removed = true;  // not drawn again, even later in a frame that is drawing the overlays
        return true;
    });
}

void RenderSystem::RequestScreenshot(std::filesystem::path path, int frames, std::function<void(bool)> done) {
    screenshot_ = Shot{std::move(path), std::max(frames, 1), std::move(done)};
}

void RenderSystem::RenderCamera(Camera& camera) {
    auto& dev = *device_;
    RenderTexture* target = camera.targetTexture().get();
    dev.SetRenderTarget(target);
    const PixelRect r = camera.pixelRect();
    if (r.width < 1 || r.height < 1) return;
    const int x = int(r.x), y = int(r.y), w = int(r.width), h = int(r.height);
    dev.SetViewport(x, y, w, h);
    // Clears stay inside the camera's rectangle, so split-screen cameras do not wipe each other.
    const bool partial = x > 0 || y > 0 || w < dev.targetWidth() || h < dev.targetHeight();
    if (partial) dev.SetScissor(glm::ivec4(x, y, w, h));
    if (camera.clearFlags == CameraClearFlags::SolidColor)
        dev.Clear(true, true, camera.backgroundColor);
    else if (camera.clearFlags == CameraClearFlags::Depth)
        dev.Clear(false, true);

    gfx::ViewParams view;
    view.view = camera.worldToCameraMatrix();
    view.projection = camera.projectionMatrix();
    view.cameraPosition = camera.transform()->position();
    dev.SetView(view);

    gfx::LightParams light;
    light.ambient = ambientLight;
    if (const Light* l = Light::Main()) {
        light.directionToLight = -glm::normalize(l->transform()->forward());
        light.color = Color(glm::vec3(l->color) * l->intensity, 1);
    } else {
        light.color = Color(0, 0, 0, 1);
    }
    dev.SetLight(light);

    // Opaque queues in the order the objects were made; transparent ones far to near. A camera drawn
    // from inside another's drawing gets a list of its own.
    std::vector<DrawItem> nested;
    std::vector<DrawItem>& items = cameraDepth_ == 0 ? drawItems_ : nested;
    struct Depth {
        int& d;
        explicit Depth(int& depth) : d(depth) { ++d; }
        ~Depth() { --d; }
    } depth(cameraDepth_);
    items.clear();
    const Frustum frustum(view.projection * view.view);
    for (Renderer* rd : LiveRenderers().items()) {
        if (!rd->isActiveAndEnabled() || rd->IsMarkedForDestroy()) continue;
        const int layer = rd->gameObject()->layer();
        if (!(camera.cullingMask & (1u << (layer & 31)))) continue;
        // Skinned bounds follow the bones' current pose, so they cull like any other.
        if (!frustum.Overlaps(rd->bounds())) continue;
        int queue = render_queue::kGeometry;
        for (auto& m : rd->sharedMaterials())
            if (m) queue = std::max(queue, m->renderQueue());
        // Only transparent objects need their distance (and so their bounds) for sorting.
        const float d =
            queue > 2500 ? glm::dot(rd->bounds().center - view.cameraPosition, camera.transform()->forward())
                         : 0.0f;
        // A NaN would leave the order undefined; such an object sorts as if at the camera.
        items.push_back({rd, queue, std::isnan(d) ? 0.0f : d, items.size()});
    }
    // The order breaks ties, so this sorts stably without the scratch buffer of std::stable_sort.
    std::sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.queue != b.queue) return a.queue < b.queue;
        if (a.queue > 2500 && a.distance != b.distance) return a.distance > b.distance;
        return a.order < b.order;
    });
    for (auto& it : items) Guarded("render", [&] { it.renderer->Draw(dev); });
    items.clear();
    dev.SetScissor(std::nullopt);
}

void RenderSystem::Render() {
    auto& dev = *device_;
    dev.ResetStats();
    dev.InvalidateState();
    Camera::allCameras(cameras_);
    // Without a camera on the screen, the screen starts black instead of showing a stale frame.
    if (std::none_of(cameras_.begin(), cameras_.end(), [](const Camera* c) { return !c->targetTexture(); })) {
        dev.SetRenderTarget(nullptr);
        dev.Clear(true, true, colors::kBlack);
    }
    for (Camera* c : cameras_) RenderCamera(*c);
    cameras_.clear();

    dev.SetRenderTarget(nullptr);
    gfx::ViewParams pixels;
    pixels.projection =
        glm::orthoLH_NO(0.0f, float(window_.Width()), 0.0f, float(window_.Height()), -1.0f, 1.0f);
    // Overlays may add or remove overlays while they draw: the frame draws the list as it began.
    drawingOverlays_.assign(overlays_.begin(), overlays_.end());
    for (const auto& o : drawingOverlays_) {
        if (o->removed) continue;
        dev.SetRenderTarget(nullptr);
        dev.SetView(pixels);
        Guarded("overlay", [&] { o->draw(dev); });
        dev.InvalidateState();  // overlays may drive GL themselves
    }
    drawingOverlays_.clear();
    dev.SetRenderTarget(nullptr);
    ++frames_;
    last_ = dev.stats();

    if (screenshot_ && --screenshot_->frames <= 0) {
        Shot shot = std::move(*screenshot_);
        screenshot_.reset();
        bool ok = false;
        try {
            SaveScreenshot(shot.path);
            ok = true;
            log::Info("screenshot written to " + shot.path.string());
        } catch (const std::exception& e) {
            log::Error(std::string("screenshot failed: ") + e.what());
        }
        if (shot.done) Guarded("screenshot callback", [&] { shot.done(ok); });
    }
    if (present) window_.SwapBuffers();
    // Headless, nothing waits for a display: keep the driver at most one frame behind.
    if (window_.Headless()) device_->BoundFramesInFlight(1);
}

}  // namespace engine
