// UISystem: draws every root canvas over the cameras, through the render system's user-interface
// overlay. Graphics that follow each other with the same material and texture share one draw call.
// Create one after the render system; it unregisters itself when destroyed.
#pragma once

#include <memory>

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

    // The material of graphics that set none ("UI/Default").
    const std::shared_ptr<Material>& defaultMaterial() const { return default_; }
    // Draw calls of the latest Draw.
    int lastDrawCalls() const { return drawCalls_; }

private:
    void Flush(gfx::Device& device);

    SingleInstance<UISystem> instance_{this, "a UI system"};
    RenderSystem& rs_;
    int overlay_ = 0;
    std::shared_ptr<Material> default_;
    UIMesh batch_, scratch_;
    std::shared_ptr<Material> batchMaterial_;
    std::shared_ptr<Texture> batchTexture_;
    int drawCalls_ = 0;
};

}  // namespace engine
