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
    bool raycastTarget = true;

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
    // The material actually drawn with: null means the shared default user-interface material.
    virtual std::shared_ptr<Material> materialForRendering() { return material_; }

    void OnAttached() override;

protected:
    Color drawColor() const { return color * tint_; }

private:
    std::shared_ptr<Material> material_;
    Color tint_{1, 1, 1, 1};
};

}  // namespace engine
