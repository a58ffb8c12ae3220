// Graphic: a user-interface element that draws into its rectangle and can be hit by the event
// system's ray casts. Images, raw images and texts are graphics.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/transform.h"
#include "engine/render/color.h"
#include "engine/render/device.h"
#include "engine/render/material.h"
#include "engine/ui/rect_transform.h"

namespace engine {

// Triangles of one graphic in screen pixels, with the texture and material they draw with.
struct UIMesh {
    std::vector<gfx::UIVertex> vertices;
    std::vector<std::uint32_t> indices;

    void Clear() {
        vertices.clear();
        indices.clear();
    }
    // Two triangles over `r` with texture coordinates `uv` (x, y, width, height) in `color`.
    void AddQuad(const UIRect& r, const UIRect& uv, const Color& color);
};

class Graphic : public Behaviour {
public:
    Graphic() = default;
    ~Graphic() override;

    Color color{1, 1, 1, 1};

    // Whether ray casts see this graphic (whatever its colour's alpha).
    bool raycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool on);

    // The material set on this graphic, or null when it draws with the user interface's default.
    const std::shared_ptr<Material>& material() const { return material_; }
    virtual void SetMaterial(std::shared_ptr<Material> m) { material_ = std::move(m); }

    // A colour multiplied into the graphic's own at draw time; buttons show their states with it
    // so that scripts keep full control of `color`.
    const Color& tint() const { return tint_; }
    void SetTint(const Color& c) { tint_ = c; }

    RectTransform* rectTransform() const;

    // Fills `mesh` with this graphic's triangles for its current screen rectangle.
    virtual void Populate(UIMesh& mesh) = 0;
    // The texture sampled as "_MainTex"; null samples white.
    virtual std::shared_ptr<Texture> mainTexture() const { return nullptr; }
    // A material this graphic draws with that may be changed for it: the material set on it (null
    // means the shared default user-interface material).
    virtual std::shared_ptr<Material> materialForRendering() { return material_; }
    // The material it draws with now, made for nobody: null means the user interface's default.
    virtual const std::shared_ptr<Material>& drawMaterial() const { return material_; }

    // The triangles for the current state, rebuilt first when anything they depend on changed since
    // the last call (rectangle, colour, tint, texture, and each kind's own settings). Returns whether
    // they were rebuilt. The UI system calls it once a frame, after refreshing the tree (ui_tree.h).
    bool UpdateGeometry();
    const UIMesh& geometry() const { return mesh_; }
    // The smallest rectangle around the triangles, screen pixels; empty geometry has zero size.
    const UIRect& geometryBounds() const { return bounds_; }

    void OnAttached() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    Color drawColor() const { return color * tint_; }
    // The screen rectangle for a rebuild check, as of the tree's last refresh; an empty one
    // without a RectTransform.
    UIRect CurrentRect() const;
    // Whether what Populate reads differs from the previous call; records the current values.
    virtual bool InputsChanged() = 0;

    // What every graphic's geometry depends on, for the kinds' own comparisons (each adds its
    // texture and settings).
    struct CommonInputs {
        UIRect rect;
        Color color{0};
        friend bool operator==(const CommonInputs&, const CommonInputs&) = default;
    };
    CommonInputs Common() const { return {CurrentRect(), drawColor()}; }

private:
    std::shared_ptr<Material> material_;
    Color tint_{1, 1, 1, 1};
    bool raycastTarget_ = true;
    mutable Ref<RectTransform> rect_;
    UIMesh mesh_;
    UIRect bounds_;
    bool built_ = false;
};

}  // namespace engine
