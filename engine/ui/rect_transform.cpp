#include "engine/ui/rect_transform.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"

namespace engine {
namespace {

// Layout space of a parent to canvas units: p -> offset + scale * p.
struct Mapping {
    Vector2 scale{1, 1};
    Vector2 offset{0, 0};
    Vector2 Apply(const Vector2& p) const { return offset + scale * p; }
};

bool IsRootCanvas(const RectTransform& rt) {
    const Canvas* c = rt.gameObject()->GetComponent<Canvas>();
    return c && rt.canvas() == c;
}

// The canvas's own transform scale does not apply: it always covers the screen.
Vector2 OwnScale(const RectTransform& rt) {
    return IsRootCanvas(rt) ? Vector2(1, 1) : Vector2(rt.transform()->localScale());
}

// The element's rectangle in its parent's layout space, and the mapping its children use.
void Resolve(const RectTransform& rt, UIRect& layout, Mapping& toCanvas) {
    if (IsRootCanvas(rt)) {
        const Vector2 s = rt.gameObject()->GetComponent<Canvas>()->size();
        layout = {0, 0, s.x, s.y};
        toCanvas = {};
        return;
    }
    UIRect parent{};
    Mapping parentMap;
    if (const RectTransform* p = rt.parentRect()) {
        UIRect pl;
        Resolve(*p, pl, parentMap);
        // The parent's own rectangle expressed in its children's layout space.
        const Vector2 s = OwnScale(*p);
        const Vector2 pivotAt(pl.x + pl.width * p->pivot.x, pl.y + pl.height * p->pivot.y);
        parentMap = {parentMap.scale * s, parentMap.Apply(pivotAt - s * pivotAt)};
        parent = pl;
    }
    const float ax0 = parent.x + rt.anchorMin.x * parent.width,
                ax1 = parent.x + rt.anchorMax.x * parent.width;
    const float ay0 = parent.y + rt.anchorMin.y * parent.height,
                ay1 = parent.y + rt.anchorMax.y * parent.height;
    const float w = ax1 - ax0 + rt.sizeDelta.x, h = ay1 - ay0 + rt.sizeDelta.y;
    const float px = ax0 + (ax1 - ax0) * rt.pivot.x + rt.anchoredPosition.x;
    const float py = ay0 + (ay1 - ay0) * rt.pivot.y + rt.anchoredPosition.y;
    layout = {px - rt.pivot.x * w, py - rt.pivot.y * h, w, h};
    toCanvas = parentMap;
}

}  // namespace

void RectTransform::StretchToParent() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    anchoredPosition = {0, 0};
    sizeDelta = {0, 0};
}

UIRect RectTransform::rect() const {
    UIRect l;
    Mapping m;
    Resolve(*this, l, m);
    return {-pivot.x * l.width, -pivot.y * l.height, l.width, l.height};
}

UIRect RectTransform::canvasRect() const {
    UIRect l;
    Mapping m;
    Resolve(*this, l, m);
    // The element's own scale acts around its pivot, then the parents' mapping.
    const Vector2 s = OwnScale(*this);
    const Vector2 pivotAt(l.x + l.width * pivot.x, l.y + l.height * pivot.y);
    const Vector2 a = m.Apply(pivotAt + s * (Vector2(l.x, l.y) - pivotAt));
    const Vector2 b = m.Apply(pivotAt + s * (Vector2(l.xMax(), l.yMax()) - pivotAt));
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

UIRect RectTransform::screenRect() const {
    const UIRect r = canvasRect();
    const Canvas* c = canvas();
    const float k = c ? c->scaleFactor() : 1.0f;
    return {r.x * k, r.y * k, r.width * k, r.height * k};
}

RectTransform* RectTransform::parentRect() const {
    const Transform* p = transform()->parent();
    return p ? p->gameObject()->GetComponent<RectTransform>() : nullptr;
}

Canvas* RectTransform::canvas() const {
    Canvas* found = nullptr;
    for (const Transform* t = transform(); t; t = t->parent())
        if (auto* c = t->gameObject()->GetComponent<Canvas>()) found = c;
    return found;
}

}  // namespace engine
