// Sprite: a rectangle of a texture with a pivot, what an Image shows.
#pragma once

#include <memory>

#include "engine/render/texture.h"
#include "engine/ui/rect_transform.h"

namespace engine {

class Sprite {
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
