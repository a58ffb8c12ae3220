#include "engine/platform/screen.h"

#include <algorithm>

namespace engine {
namespace {

// The single screen of the process.
struct ScreenState {
    int width = 0;
    int height = 0;
    std::optional<ScreenRect> safeArea;
};

ScreenState& State() {
    static ScreenState s;
    return s;
}

}  // namespace

int Screen::Width() {
    return State().width;
}
int Screen::Height() {
    return State().height;
}

ScreenRect Screen::SafeArea() {
    const auto& s = State();
    const float w = static_cast<float>(s.width), h = static_cast<float>(s.height);
    if (!s.safeArea) return {0, 0, w, h};
    ScreenRect r = *s.safeArea;
    const float x0 = std::clamp(r.x, 0.0f, w), y0 = std::clamp(r.y, 0.0f, h);
    const float x1 = std::clamp(r.x + r.width, x0, w), y1 = std::clamp(r.y + r.height, y0, h);
    return {x0, y0, x1 - x0, y1 - y0};
}

void Screen::SetSize(int width, int height) {
    State().width = std::max(0, width);
    State().height = std::max(0, height);
}

void Screen::SetSafeAreaOverride(std::optional<ScreenRect> area) {
    State().safeArea = area;
}
std::optional<ScreenRect> Screen::SafeAreaOverride() {
    return State().safeArea;
}

}  // namespace engine
