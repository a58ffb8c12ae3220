// RectTransform: where a user-interface element sits inside its parent's rectangle. The anchors
// pick a sub-rectangle of the parent (fractions of its size), the size offset grows or shrinks it,
// the pivot is the point the anchored position moves and the size grows around. Units are canvas
// units; the canvas maps them to pixels. Rectangles are computed once per layout generation (see
// ui_tree.h) and then read from the cache, so a query costs the same at any depth.
#pragma once

#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_tree.h"

namespace engine {

class Canvas;

// An axis-aligned rectangle, y up.
struct UIRect {
    float x = 0, y = 0, width = 0, height = 0;

    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(const Vector2& p) const { return p.x >= x && p.x <= xMax() && p.y >= y && p.y <= yMax(); }
    friend bool operator==(const UIRect&, const UIRect&) = default;
};

class RectTransform final : public Component {
public:
    RectTransform() = default;
    ~RectTransform() override;

    // Fractions of the parent's rectangle (defaults: its centre).
    const Vector2& anchorMin() const { return anchorMin_; }
    void SetAnchorMin(const Vector2& v) { Set(anchorMin_, v); }
    const Vector2& anchorMax() const { return anchorMax_; }
    void SetAnchorMax(const Vector2& v) { Set(anchorMax_, v); }
    // Fractions of the element's own rectangle.
    const Vector2& pivot() const { return pivot_; }
    void SetPivot(const Vector2& v) { Set(pivot_, v); }
    // The pivot's offset from the anchors' reference point, canvas units.
    const Vector2& anchoredPosition() const { return anchoredPosition_; }
    void SetAnchoredPosition(const Vector2& v) { Set(anchoredPosition_, v); }
    // The size minus the anchors' extent, canvas units.
    const Vector2& sizeDelta() const { return sizeDelta_; }
    void SetSizeDelta(const Vector2& v) { Set(sizeDelta_, v); }

    // Anchors at the parent's corners with no offset: the element covers its parent.
    void StretchToParent();

    // The rectangle relative to the pivot (so x = -pivot.x * width).
    UIRect rect() const;
    // The rectangle in the canvas, origin at the canvas's bottom-left corner.
    UIRect canvasRect() const;
    // The rectangle in screen pixels, origin bottom-left (canvas units times the scale factor).
    UIRect screenRect() const;

    // The RectTransform of the parent object, or null at the top of a user interface.
    RectTransform* parentRect() const;
    // The root canvas above (or on) this object, or null.
    Canvas* canvas() const;

    // The screen rectangle without first looking for changes the user interface is not told of
    // (screen size, scales, parents): for the UI system and ray casts, which look once a pass.
    const UIRect& CachedScreenRect() const {
        if (cachedAt_ != ui_detail::Generations::layout) Resolve();
        return screenRect_;
    }
    // Pixels per canvas unit of the canvas above (1 without one), on the same terms.
    float CachedPixelsPerUnit() const {
        if (cachedAt_ != ui_detail::Generations::layout) Resolve();
        return pixelsPerUnit_;
    }

    void OnAttached() override;
    void OnDestroy() override;

private:
    // Layout space of a parent to canvas units: p -> offset + scale * p.
    struct Mapping {
        Vector2 scale{1, 1};
        Vector2 offset{0, 0};
        Vector2 Apply(const Vector2& p) const { return offset + scale * p; }
    };

    void Set(Vector2& field, const Vector2& v) {
        if (field == v) return;
        field = v;
        ui_detail::LayoutChanged();
    }
    // Computes everything below for the current layout generation, parents first.
    void Resolve() const;

    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 anchoredPosition_{0, 0};
    Vector2 sizeDelta_{100, 100};

    // Derived, valid while cachedAt_ is the current layout generation. Nothing here is followed in
    // another generation: a destroyed parent or canvas moves the generation first.
    mutable std::uint64_t cachedAt_ = 0;
    mutable UIRect layout_;      // in the parent's layout space
    mutable Mapping toCanvas_;   // the parent's layout space to canvas units
    mutable Mapping children_;   // this element's layout space (its children's) to canvas units
    mutable UIRect canvasRect_, screenRect_;
    mutable float pixelsPerUnit_ = 1;
    mutable RectTransform* parent_ = nullptr;
    mutable Canvas* canvas_ = nullptr;
    mutable bool isRootCanvas_ = false;
};

}  // namespace engine
