// The renderer's place in the frame: at frame step 7 it draws every enabled camera (those with a
// target texture first, each group in depth order), then the overlays (screen-space effects, the
// user interface, the log console, in that order), takes a requested screenshot and presents.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/single_instance.h"
#include "engine/core/subsystem.h"
#include "engine/platform/window.h"
#include "engine/render/color.h"
#include "engine/render/device.h"

namespace engine {

class Camera;
class Renderer;

// Where an overlay draws among the others; lower first.
namespace overlay_order {
inline constexpr int kScreen = 0;
inline constexpr int kUI = 100;
inline constexpr int kConsole = 200;
}  // namespace overlay_order

class RenderSystem final : public Subsystem {
public:
    // Makes the render device on the window's context.
    explicit RenderSystem(Window& window);
    ~RenderSystem() override;

    // The live render system, or null; one at a time (engine/core/single_instance.h).
    static RenderSystem* Current();

    gfx::Device& device() { return *device_; }
    Window& window() { return window_; }

    // Frame step 2: window and input events. A closed window asks the engine to quit; going to the
    // background and back pauses and resumes it.
    void Poll() override;
    void Render() override;

    // Overlays run after the cameras with the screen as target and a pixel-space view (origin
    // bottom-left). Returns an id for RemoveOverlay.
    using Overlay = std::function<void(gfx::Device&)>;
    int AddOverlay(int order, Overlay draw);
    void RemoveOverlay(int id);

    // Writes the screen as a PNG after `frames` more rendered frames (1: the next one), overlays
    // included. `done` runs after the attempt with whether the file was written.
    void RequestScreenshot(std::filesystem::path path, int frames = 1,
                           std::function<void(bool written)> done = nullptr);
    bool screenshotPending() const { return screenshot_.has_value(); }

    // Present each frame (on by default). Tests that read frames back turn it off.
    bool present = true;
    Color ambientLight{0.25f, 0.25f, 0.28f, 1.0f};

    // Counters of the latest frame.
    const gfx::FrameStats& lastFrame() const { return last_; }
    int framesRendered() const { return frames_; }

    // Draws one camera's view now (Camera::Render uses it).
    void RenderCamera(Camera& camera);

private:
    struct Shot {
        std::filesystem::path path;
        int frames;
        std::function<void(bool)> done;
    };
    struct OverlayEntry {
        int id, order;
        Overlay draw;
        bool removed = false;
    };
    struct DrawItem {
        Renderer* renderer;
        int queue;
        float distance;
        std::size_t order;  // keeps equal items in the order the renderers were made
    };

    SingleInstance<RenderSystem> instance_{this, "a render system"};
    Window& window_;
    std::unique_ptr<gfx::Device> device_;
    // Shared so that an overlay being drawn outlives its removal by another overlay.
    std::vector<std::shared_ptr<OverlayEntry>> overlays_;
    // Kept between frames for their storage: a frame allocates nothing.
    std::vector<std::shared_ptr<OverlayEntry>> drawingOverlays_;
    std::vector<Camera*> cameras_;
    std::vector<DrawItem> drawItems_;
    int cameraDepth_ = 0;  // RenderCamera calls in progress (a renderer may draw a camera)
    int nextOverlay_ = 1;
    std::optional<Shot> screenshot_;
    gfx::FrameStats last_;
    int frames_ = 0;
};

}  // namespace engine
