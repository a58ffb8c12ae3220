/*
 * Turns anchors, pivot, position and size into rectangles in canvas units and screen pixels.
 * Resolve computes all derived fields together, parents first, and stamps them with the layout
 * generation. The public queries call Sync first, since it may move that generation, and resolve
 * again only when the stamp no longer matches.
 */
#include "engine/ui/rect_transform.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"

namespace engine {

RectTransform::~RectTransform() {
    // Children and graphics may hold this one as their parent rectangle.
    ui_detail::StructureChanged();
}

void RectTransform::OnAttached() {
    ui_detail::StructureChanged();
}

void RectTransform::OnDestroy() {
    ui_detail::StructureChanged();
}

void RectTransform::StretchToParent() {
    SetAnchorMin({0, 0});
    SetAnchorMax({1, 1});
    SetAnchoredPosition({0, 0});
    SetSizeDelta({0, 0});
}

void RectTransform::Resolve() const {
    const std::uint64_t generation = ui_detail::Generations::layout;
    const Transform* up = transform()->parent();
    parent_ = up ? up->gameObject()->GetComponent<RectTransform>() : nullptr;
    // The parent's layout_, children_ and canvas_ are read below, so they must belong to this
    // generation first.
    if (parent_ && parent_->cachedAt_ != generation) parent_->Resolve();

    // The topmost canvas above or on this object.
    Canvas* own = gameObject()->GetComponent<Canvas>();
    Canvas* above = nullptr;
    if (parent_) {
        above = parent_->canvas_;
    } else {
        // There is no early exit, so the last canvas found, the highest one, wins.
        for (const Transform* t = up; t; t = t->parent())
            if (auto* c = t->gameObject()->GetComponent<Canvas>()) above = c;
    }
    canvas_ = above ? above : own;
    isRootCanvas_ = own && canvas_ == own;

    if (isRootCanvas_) {
        // A root canvas covers the screen whatever its own transform says.
        const Vector2 s = own->size();
        layout_ = {0, 0, s.x, s.y};
        toCanvas_ = {};
    } else {
        UIRect parent{};
        toCanvas_ = parent_ ? parent_->children_ : Mapping{};
        // Without a parent rectangle this stays zero-sized at the origin, so the anchors add
        // nothing and only position, size and pivot count.
        if (parent_) parent = parent_->layout_;
        const float ax0 = parent.x + anchorMin_.x * parent.width, ax1 = parent.x + anchorMax_.x * parent.width;
        const float ay0 = parent.y + anchorMin_.y * parent.height, ay1 = parent.y + anchorMax_.y * parent.height;
        // In a parent 800 wide, both anchors at 0.5 and a size delta of 100 give w = 100 and px =
        // 400, so with a centred pivot the element spans 350 to 450.
        const float w = ax1 - ax0 + sizeDelta_.x, h = ay1 - ay0 + sizeDelta_.y;
        const float px = ax0 + (ax1 - ax0) * pivot_.x + anchoredPosition_.x;
        const float py = ay0 + (ay1 - ay0) * pivot_.y + anchoredPosition_.y;
        layout_ = {px - pivot_.x * w, py - pivot_.y * h, w, h};
    }

    // The element's own scale acts around its pivot, on its rectangle and on its children's space.
    const Vector2 s = isRootCanvas_ ? Vector2(1, 1) : Vector2(transform()->localScale());
    const Vector2 pivotAt(layout_.x + layout_.width * pivot_.x, layout_.y + layout_.height * pivot_.y);
    // Scaling about the pivot, pivot + s * (p - pivot), rewritten as offset plus scale * p. With
    // the pivot at 400 and a scale of 2 the offset is -400, so 350 maps to 300 and 450 to 500.
    children_ = {toCanvas_.scale * s, toCanvas_.Apply(pivotAt - s * pivotAt)};
    const Vector2 a = toCanvas_.Apply(pivotAt + s * (Vector2(layout_.x, layout_.y) - pivotAt));
    const Vector2 b = toCanvas_.Apply(pivotAt + s * (Vector2(layout_.xMax(), layout_.yMax()) - pivotAt));
    // A negative scale swaps the corners; the minimum and absolute difference keep width and
    // height from going negative.
    canvasRect_ = {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
    const float k = canvas_ ? canvas_->scaleFactor() : 1.0f;
    pixelsPerUnit_ = k;
    screenRect_ = {canvasRect_.x * k, canvasRect_.y * k, canvasRect_.width * k, canvasRect_.height * k};
    // Stores the generation read on entry, so if it moved meanwhile the next query resolves again.
    cachedAt_ = generation;
}

UIRect RectTransform::rect() const {
    ui_detail::Sync();
    if (cachedAt_ != ui_detail::Generations::layout) Resolve();
    return {-pivot_.x * layout_.width, -pivot_.y * layout_.height, layout_.width, layout_.height};
}

UIRect RectTransform::canvasRect() const {
    ui_detail::Sync();
    if (cachedAt_ != ui_detail::Generations::layout) Resolve();
    return canvasRect_;
}

UIRect RectTransform::screenRect() const {
    ui_detail::Sync();
    return CachedScreenRect();
}

RectTransform* RectTransform::parentRect() const {
    ui_detail::Sync();
    if (cachedAt_ != ui_detail::Generations::layout) Resolve();
    return parent_;
}

Canvas* RectTransform::canvas() const {
    ui_detail::Sync();
    if (cachedAt_ != ui_detail::Generations::layout) Resolve();
    return canvas_;
}

}  // namespace engine
