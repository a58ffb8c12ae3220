/*
 * Builds shared sprites and turns a sprite's pixel rectangle into texture fractions; the
 * whole-texture Create measures the texture and hands over to the other one, which fills the
 * fields.
 */
#include "engine/ui/sprite.h"

namespace engine {

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, const UIRect& rect,
                                       const Vector2& pivot) {
    auto s = std::make_shared<Sprite>();
    s->texture_ = std::move(texture);
    s->rect_ = rect;
    s->pivot_ = pivot;
    return s;
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture) {
    const UIRect whole{0, 0, texture ? float(texture->width()) : 0.0f,
                       texture ? float(texture->height()) : 0.0f};
    return Create(std::move(texture), whole);
}

UIRect Sprite::uv() const {
    // A missing or empty texture gives the unit square instead of a division by zero. An x of 50
    // on a width of 200 gives 0.25.
    if (!texture_ || texture_->width() <= 0 || texture_->height() <= 0) return {0, 0, 1, 1};
    const float w = float(texture_->width()), h = float(texture_->height());
    return {rect_.x / w, rect_.y / h, rect_.width / w, rect_.height / h};
}

}  // namespace engine
