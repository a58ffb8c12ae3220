#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/platform/screen.h"

namespace engine {
namespace {
std::vector<Canvas*>& LiveCanvases() {
    static std::vector<Canvas*> list;
    return list;
}
}  // namespace

float CanvasScale(const Vector2& screen, const Vector2& reference, ScreenMatchMode mode, float match) {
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
            return std::exp2(std::log2(wr) * (1 - t) + std::log2(hr) * t);
        }
    }
}

Canvas::~Canvas() {
    std::erase(LiveCanvases(), this);
}

void Canvas::OnAttached() {
    gameObject()->GetOrAddComponent<RectTransform>();
    LiveCanvases().push_back(this);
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
    for (Canvas* c : LiveCanvases()) {
        if (!c->isActiveAndEnabled() || c->IsMarkedForDestroy()) continue;
        bool nested = false;
        for (const Transform* t = c->transform()->parent(); t && !nested; t = t->parent())
            nested = t->gameObject()->GetComponent<Canvas>() != nullptr;
        if (!nested) out.push_back(c);
    }
    // A stable insertion sort: a handful of canvases, and unlike std::stable_sort no scratch buffer.
    for (std::size_t i = 1; i < out.size(); ++i) {
        Canvas* c = out[i];
        std::size_t j = i;
        for (; j > 0 && out[j - 1]->sortingOrder > c->sortingOrder; --j) out[j] = out[j - 1];
        out[j] = c;
    }
}

}  // namespace engine
