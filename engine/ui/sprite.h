// Sprite: a rectangle of a texture with a pivot, what an Image shows. Sprites are shared (Create makes
// them so); a script's handle to one can be given back to an image through the share it recovers.
#pragma once

#include <memory>

#include "engine/core/object.h"
#include "engine/render/texture.h"
#include "engine/ui/rect_transform.h"

namespace engine {

class Sprite final : public Object {
public:
    // `rect` in texture pixels (origin bottom-left); `pivot` as fractions of the rectangle.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, const UIRect& rect,
                                          const Vector2& pivot = {0.5f, 0.5f});
    // The whole texture, pivot at the centre.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture);

    const std::shared_ptr<Texture>& texture() const { return texture_; }
    const UIRect& rect() const { return rect_; }
    const Vector2& pivot() const { return pivot_; }
    // `rect` as fractions of the texture.
    UIRect uv() const;

private:
    std::shared_ptr<Texture> texture_;
    UIRect rect_;
    Vector2 pivot_{0.5f, 0.5f};
};

}  // namespace engine
