/*
 * Computes how a canvas maps to the screen and keeps the shared canvas list current: a canvas
 * joins on attachment, leaves on destruction, and reports a structure change when enabled or
 * disabled.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/platform/screen.h"
#include "engine/ui/ui_tree.h"

namespace engine {

float CanvasScale(const Vector2& screen, const Vector2& reference, ScreenMatchMode mode, float match) {
    // Written as a negation so that NaN also falls back to 1; the scale is then positive and
    // size() can divide by it.
    if (!(screen.x > 0 && screen.y > 0 && reference.x > 0 && reference.y > 0)) return 1.0f;
    const float wr = screen.x / reference.x, hr = screen.y / reference.y;
    switch (mode) {
        case ScreenMatchMode::Expand:
            return std::min(wr, hr);
        case ScreenMatchMode::Shrink:
            return std::max(wr, hr);
        case ScreenMatchMode::MatchWidthOrHeight:
        default: {
            const float t = std::clamp(match, 0.0f, 1.0f);
            // Mixing logarithms makes doubling and halving cancel out: ratios 2 and 0.5 at t 0.5
            // give 2^0 = 1, where a plain average gives 1.25.
            return std::exp2(std::log2(wr) * (1 - t) + std::log2(hr) * t);
        }
    }
}

Canvas::~Canvas() {
    ui_detail::RemoveCanvas(this);
}

void Canvas::OnAttached() {
    gameObject()->GetOrAddComponent<RectTransform>();
    ui_detail::AddCanvas(this);
}

void Canvas::OnEnable() {
    ui_detail::StructureChanged();
}

void Canvas::OnDisable() {
    ui_detail::StructureChanged();
}

float Canvas::scaleFactor() const {
    return CanvasScale({float(Screen::Width()), float(Screen::Height())}, referenceResolution,
                       screenMatchMode, matchWidthOrHeight);
}

Vector2 Canvas::size() const {
    return Vector2(float(Screen::Width()), float(Screen::Height())) / scaleFactor();
}

std::vector<Canvas*> Canvas::RootCanvases() {
    std::vector<Canvas*> out;
    RootCanvases(out);
    return out;
}

void Canvas::RootCanvases(std::vector<Canvas*>& out) {
    out.clear();
    // A canvas marked for destruction can still be in the list.
    for (const ui_detail::CanvasLists* c : ui_detail::RefreshRoots())
        if (!c->canvas->IsMarkedForDestroy()) out.push_back(c->canvas);
}

}  // namespace engine
