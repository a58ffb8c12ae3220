// Renderer: the part of an object that draws it, with its list of materials (one per submesh).
// MeshRenderer and SkinnedMeshRenderer are the two kinds.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/render/material.h"

namespace engine {

namespace gfx {
class Device;
}

class Renderer : public Behaviour {
public:
    Renderer() = default;
    ~Renderer() override;

    // The materials as assigned, possibly shared with other renderers.
    const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return materials_; }
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> list);
    std::shared_ptr<Material> sharedMaterial() const { return materials_.empty() ? nullptr : materials_[0]; }
    void SetSharedMaterial(std::shared_ptr<Material> m);

    // This renderer's own materials: on first use every shared material is replaced by a copy that
    // belongs to this renderer, so changing it affects no other object. Later calls return the
    // same copies. Materials assigned through SetMaterials count as this renderer's own.
    const std::vector<std::shared_ptr<Material>>& materials();
    void SetMaterials(std::vector<std::shared_ptr<Material>> list);
    std::shared_ptr<Material> material();
    void SetMaterial(std::shared_ptr<Material> m);

    // World-space box around what this renderer draws.
    virtual Bounds bounds() const = 0;
    bool isVisible() const { return isActiveAndEnabled(); }

    // Render-module internals: draws every submesh with its material.
    virtual void Draw(gfx::Device& device) = 0;

    void OnAttached() override;

private:
    std::vector<std::shared_ptr<Material>> materials_;
    std::vector<bool> own_;  // parallel to materials_: a copy made for (or given to) this renderer
};

}  // namespace engine
