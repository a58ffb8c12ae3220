// UISystem: draws every root canvas over the cameras, through the render system's user-interface
// overlay. Each graphic's triangles are kept between frames and rebuilt only when it changed; the
// graphics are grouped into as few draw calls as the picture allows: those with the same material and
// texture draw together, and one that overlaps nothing drawn between it and its group may join it
// early, so the order of overlapping graphics, and with it every pixel, stays as in the hierarchy.
// Create one after the render system; it unregisters itself when destroyed.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/single_instance.h"
#include "engine/render/device.h"
#include "engine/render/material.h"
#include "engine/ui/graphic.h"

namespace engine {

class RenderSystem;

class UISystem {
public:
    explicit UISystem(RenderSystem& renderSystem);
    ~UISystem();
    UISystem(const UISystem&) = delete;
    UISystem& operator=(const UISystem&) = delete;

    // The live UI system, or null; one at a time (engine/core/single_instance.h).
    static UISystem* Current();

    // Draws the canvases now into the device's current target (a pixel-space view is expected).
    void Draw(gfx::Device& device);
    // The work of Draw before its draw calls: brings the graphics and the draw calls up to date.
    void Prepare();

    // The material of graphics that set none ("UI/Default").
    const std::shared_ptr<Material>& defaultMaterial() const { return default_; }
    // Draw calls of the latest Draw.
    int lastDrawCalls() const { return drawCalls_; }

private:
    // One drawn graphic as of the latest Prepare.
    struct Item {
        Graphic* graphic = nullptr;
        std::shared_ptr<Material> material;
        std::shared_ptr<Texture> texture;
        UIRect bounds;  // of its triangles
        UIRect reach;   // what it may cover: its bounds, or everywhere for a shader of its own
        std::size_t vertexCount = 0, indexCount = 0;
        // Where its triangles sit in the batches.
        std::size_t batch = 0, vertexOffset = 0, indexOffset = 0;
    };
    // One draw call.
    struct Batch {
        std::shared_ptr<Material> material;
        std::shared_ptr<Texture> texture;
        UIMesh mesh;
    };

    void Regroup();
    void CopyGeometry(const Item& item);
    void Submit(gfx::Device& device);

    SingleInstance<UISystem> instance_{this, "a UI system"};
    RenderSystem& rs_;
    int overlay_ = 0;
    std::shared_ptr<Material> default_;
    // The shaders known to draw only inside their triangles.
    std::shared_ptr<Shader> uiShader_, textShader_;
    std::vector<Item> items_;
    std::size_t itemCount_ = 0;
    std::vector<Batch> batches_;
    std::size_t batchCount_ = 0;
    // Scratch of Regroup, kept for its capacity.
    struct Group {
        int depth;
        const Material* material;
        const Texture* texture;
        UIRect bounds;
        std::vector<std::size_t> members;
    };
    std::vector<Group> groups_;
    std::size_t groupCount_ = 0;
    std::vector<std::size_t> order_;
    int drawCalls_ = 0;
};

}  // namespace engine
