/*
 * Keeps one process-wide record of the drawable size and of an optional forced safe area, and
 * parses such an area from text. The override is stored as given and clipped when it is read, so
 * the result follows later size changes.
 */
#include "engine/platform/screen.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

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
    // Edges are clamped rather than the size, so an area hanging over a side loses just the part
    // outside: on a screen 400 wide, x = -10 with width 100 gives x = 0 and width 90.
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

std::optional<ScreenRect> ParseScreenRect(std::string_view text) {
    float v[4];
    const char* p = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 4; ++i) {
        while (p < end && *p == ' ') ++p;
        auto [next, ec] = std::from_chars(p, end, v[i]);
        // from_chars also parses "inf" and "nan", which clamping could not handle.
        if (ec != std::errc() || !std::isfinite(v[i])) return std::nullopt;
        p = next;
        while (p < end && *p == ' ') ++p;
        if (i < 3) {
            if (p == end || *p != ',') return std::nullopt;
            ++p;
        }
    }
    // Text left over after the fourth number fails here.
    if (p != end || v[2] < 0 || v[3] < 0) return std::nullopt;
    return ScreenRect{v[0], v[1], v[2], v[3]};
}

}  // namespace engine
