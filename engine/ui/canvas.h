// Canvas: the root of a user interface drawn over the cameras, in screen space. Its rectangle covers
// the screen in canvas units: the screen scaled so that a reference size of 750 x 1800 units fits,
// which keeps a layout made for that size whole on every screen shape.
#pragma once

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/transform.h"
#include "engine/ui/rect_transform.h"

namespace engine {

enum class ScreenMatchMode {
    // Scale by the width and height ratios mixed by matchWidthOrHeight (0 width, 1 height), in log space.
    MatchWidthOrHeight,
    // The smaller ratio: the reference area is always fully on screen (the default).
    Expand,
    // The larger ratio: the reference area always covers the screen.
    Shrink,
};

class Canvas final : public Behaviour {
public:
    Canvas() = default;
    ~Canvas() override;

    Vector2 referenceResolution{750, 1800};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::Expand;
    float matchWidthOrHeight = 0;
    // Canvases draw in increasing order (ties in creation order); ray casts see the last drawn first.
    int sortingOrder = 0;

    // Pixels per canvas unit for the current screen size.
    float scaleFactor() const;
    // The canvas's size in canvas units.
    Vector2 size() const;
    // Canvases that are not nested in another canvas, active and enabled, in drawing order.
    static std::vector<Canvas*> RootCanvases();
    // The same into `out` (cleared first), so a caller that asks every frame reuses its storage.
    static void RootCanvases(std::vector<Canvas*>& out);

    void OnAttached() override;
    void OnEnable() override;
    void OnDisable() override;
};

// Pixels per unit for a screen of `screen` pixels and a canvas configured as given.
float CanvasScale(const Vector2& screen, const Vector2& reference, ScreenMatchMode mode, float match);

}  // namespace engine
