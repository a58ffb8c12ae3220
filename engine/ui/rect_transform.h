// RectTransform: where a user-interface element sits inside its parent's rectangle. The anchors
// pick a sub-rectangle of the parent (fractions of its size), the size offset grows or shrinks it,
// the pivot is the point the anchored position moves and the size grows around. Units are canvas
// units; the canvas maps them to pixels.
#pragma once

#include "engine/core/component.h"
#include "engine/core/transform.h"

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
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition{0, 0};
    Vector2 sizeDelta{100, 100};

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
};

}  // namespace engine
