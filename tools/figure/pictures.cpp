// The game's user-interface pictures: button and panel backgrounds, drawn white so that an image's
// colour tints them, and the icons. Each shape is a signed distance in pixels, so that every edge is
// smoothed over one pixel whatever the shape.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "tools/figure/generated.h"
#include "tools/figure/png.h"

namespace demo {
namespace {

using glm::vec2;
using Distance = std::function<float(vec2)>;

struct Colour {
    float r, g, b, a;
};
constexpr Colour kWhite{1, 1, 1, 1};

// A picture in straight-alpha float colours, painted shape over shape.
class Picture {
public:
    Picture(int width, int height) : w_(width), h_(height), px_(static_cast<std::size_t>(width * height)) {}

    // Paints where `d` is negative, in the colour `at(y)` gives for a row (0 top, 1 bottom).
    void Paint(const Distance& d, const std::function<Colour(float)>& at) {
        for (int y = 0; y < h_; ++y) {
            const Colour c = at((y + 0.5f) / static_cast<float>(h_));
            for (int x = 0; x < w_; ++x) {
                const float cover = std::clamp(0.5f - d(vec2(x + 0.5f, y + 0.5f)), 0.0f, 1.0f);
                if (cover > 0) Over(px_[static_cast<std::size_t>(y * w_ + x)], c, c.a * cover);
            }
        }
    }
    void Paint(const Distance& d, Colour c) {
        Paint(d, [c](float) { return c; });
    }

    std::vector<std::uint8_t> Png() const {
        std::vector<Rgba> out;
        out.reserve(px_.size());
        auto byte = [](float v) {
            return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
        };
        for (const Colour& c : px_) out.push_back({byte(c.r), byte(c.g), byte(c.b), byte(c.a)});
        return PngOf(w_, h_, out);
    }

    int width() const { return w_; }
    int height() const { return h_; }

private:
    static void Over(Colour& dst, Colour src, float a) {
        const float out = a + dst.a * (1 - a);
        if (out <= 0) return;
        auto mix = [&](float s, float d) { return (s * a + d * dst.a * (1 - a)) / out; };
        dst = {mix(src.r, dst.r), mix(src.g, dst.g), mix(src.b, dst.b), out};
    }

    int w_, h_;
    std::vector<Colour> px_;
};

// ---------------------------------------------------------------- distances, in pixels

float RoundBox(vec2 p, vec2 centre, vec2 half, float radius) {
    const vec2 q = glm::abs(p - centre) - half + vec2(radius);
    return glm::length(glm::max(q, vec2(0))) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}

float Circle(vec2 p, vec2 centre, float radius) {
    return glm::length(p - centre) - radius;
}

// A stroke of width 2 * radius from a to b, with round ends.
float Segment(vec2 p, vec2 a, vec2 b, float radius) {
    const vec2 pa = p - a, ba = b - a;
    const float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
    return glm::length(pa - ba * h) - radius;
}

// Any simple polygon, its corners in order.
float Polygon(vec2 p, const std::vector<vec2>& v) {
    float d = glm::dot(p - v[0], p - v[0]);
    float s = 1;
    for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        const vec2 e = v[j] - v[i], w = p - v[i];
        const vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
        d = std::min(d, glm::dot(b, b));
        const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

// A stroke along an arc of the circle (centre, radius) from angle a0 to a1 (radians, y down).
float Arc(vec2 p, vec2 centre, float radius, float a0, float a1, float width) {
    float d = 1e9f;
    const int steps = 24;
    vec2 prev = centre + radius * vec2(std::cos(a0), std::sin(a0));
    for (int i = 1; i <= steps; ++i) {
        const float a = a0 + (a1 - a0) * static_cast<float>(i) / steps;
        const vec2 next = centre + radius * vec2(std::cos(a), std::sin(a));
        d = std::min(d, Segment(p, prev, next, width * 0.5f));
        prev = next;
    }
    return d;
}

// An arrow head: a triangle with its tip at `tip`, pointing along `dir`.
std::vector<vec2> Head(vec2 tip, vec2 dir, float length, float halfWidth) {
    const vec2 n = glm::normalize(dir), side(-n.y, n.x), base = tip - n * length;
    return {tip, base + side * halfWidth, base - side * halfWidth};
}

std::vector<vec2> Star(vec2 centre, float outer, float inner, int points) {
    std::vector<vec2> v;
    for (int i = 0; i < points * 2; ++i) {
        const float a = -1.5707964f + 3.14159265f * static_cast<float>(i) / static_cast<float>(points);
        v.push_back(centre + (i % 2 ? inner : outer) * vec2(std::cos(a), std::sin(a)));
    }
    return v;
}

// ---------------------------------------------------------------- backgrounds

// A rounded plate lit from above, with a darker lip along its bottom edge; white, for tinting.
Picture Plate(int w, int h, float radius, float lip) {
    Picture pic(w, h);
    const vec2 c(w * 0.5f, h * 0.5f);
    pic.Paint([=](vec2 p) { return RoundBox(p, c, c - vec2(1), radius); }, Colour{0.72f, 0.72f, 0.72f, 1});
    pic.Paint(
        [=](vec2 p) { return RoundBox(p, c - vec2(0, lip * 0.5f), c - vec2(1, 1 + lip * 0.5f), radius); },
        [](float t) {
            const float v = 1.0f - 0.16f * t;
            return Colour{v, v, v, 1};
        });
    // A soft shine over the upper half.
    pic.Paint(
        [=](vec2 p) {
            return RoundBox(p, vec2(c.x, h * 0.3f), vec2(c.x - radius * 0.6f, h * 0.14f), h * 0.12f);
        },
        Colour{1, 1, 1, 0.28f});
    return pic;
}

// A panel: a light rounded sheet inside a darker frame.
Picture Panel(int w, int h) {
    Picture pic(w, h);
    const vec2 c(w * 0.5f, h * 0.5f);
    pic.Paint([=](vec2 p) { return RoundBox(p, c, c - vec2(1), 34); }, Colour{0.78f, 0.78f, 0.8f, 1});
    pic.Paint([=](vec2 p) { return RoundBox(p, c, c - vec2(9), 27); },
              [](float t) {
                  const float v = 1.0f - 0.06f * t;
                  return Colour{v, v, v, 1};
              });
    return pic;
}

// A bar across the top or bottom of the screen: rounded on its lower corners only, for the heads-up bars.
Picture Bar(int w, int h) {
    Picture pic(w, h);
    pic.Paint([=](vec2 p) { return RoundBox(p, vec2(w * 0.5f, h * 0.25f), vec2(w * 0.5f, h * 0.75f), 30); },
              [](float t) {
                  const float v = 1.0f - 0.12f * t;
                  return Colour{v, v, v, 1};
              });
    return pic;
}

// ---------------------------------------------------------------- icons (128 x 128)

constexpr int kIcon = 128;
const vec2 kMid(64, 64);

// An icon of one white shape, for an image's colour to tint.
Picture WhiteIcon(const Distance& d) {
    Picture pic(kIcon, kIcon);
    pic.Paint(d, kWhite);
    return pic;
}

Picture Coin() {
    Picture pic(kIcon, kIcon);
    pic.Paint([](vec2 p) { return Circle(p, kMid + vec2(0, 3), 58); }, Colour{0.62f, 0.42f, 0.05f, 1});
    pic.Paint([](vec2 p) { return Circle(p, kMid, 58); }, Colour{0.98f, 0.78f, 0.2f, 1});
    pic.Paint([](vec2 p) { return std::abs(Circle(p, kMid, 42)) - 4; }, Colour{0.85f, 0.6f, 0.1f, 1});
    const auto star = Star(kMid, 28, 12, 5);
    pic.Paint([&](vec2 p) { return Polygon(p, star); }, Colour{1, 0.93f, 0.55f, 1});
    return pic;
}

Picture StarIcon() {
    Picture pic(kIcon, kIcon);
    const auto shadow = Star(kMid + vec2(0, 4), 60, 27, 5), star = Star(kMid, 60, 27, 5);
    pic.Paint([&](vec2 p) { return Polygon(p, shadow); }, Colour{0.6f, 0.4f, 0.02f, 0.8f});
    pic.Paint([&](vec2 p) { return Polygon(p, star); }, Colour{1, 0.82f, 0.2f, 1});
    return pic;
}

// Two arrows that cross: the heap is thrown up and falls again.
Picture Shuffle() {
    const auto h1 = Head({118, 34}, {1, 0}, 26, 20), h2 = Head({118, 94}, {1, 0}, 26, 20);
    // Each arrow: a flat start, a slope across the other, a flat end into its head.
    const vec2 lines[][2] = {{{12, 94}, {36, 94}}, {{36, 94}, {72, 34}}, {{72, 34}, {96, 34}},
                             {{12, 34}, {36, 34}}, {{36, 34}, {72, 94}}, {{72, 94}, {96, 94}}};
    return WhiteIcon([&](vec2 p) {
        float d = std::min(Polygon(p, h1), Polygon(p, h2));
        for (const auto& l : lines) d = std::min(d, Segment(p, l[0], l[1], 6));
        return d;
    });
}

Picture Profile() {
    return WhiteIcon([](vec2 p) {
        const float head = Circle(p, {64, 42}, 24);
        // Shoulders: the upper half of a wide rounded box.
        const float body = std::max(RoundBox(p, {64, 112}, {44, 36}, 34), p.y - 116);
        return std::min(head, body);
    });
}

Picture Sound() {
    const std::vector<vec2> cone{{14, 48}, {38, 48}, {66, 22}, {66, 106}, {38, 80}, {14, 80}};
    return WhiteIcon([&](vec2 p) {
        const float d = std::min(Polygon(p, cone), Arc(p, {66, 64}, 24, -0.9f, 0.9f, 9));
        return std::min(d, Arc(p, {66, 64}, 46, -0.85f, 0.85f, 9));
    });
}

Picture Clock() {
    return WhiteIcon([](vec2 p) {
        float d = std::abs(Circle(p, kMid, 50)) - 7;
        d = std::min(d, Segment(p, kMid, {64, 30}, 6));
        return std::min(d, Segment(p, kMid, {88, 76}, 6));
    });
}

Picture Lock() {
    Picture pic(kIcon, kIcon);
    pic.Paint(
        [](vec2 p) {
            const float body = RoundBox(p, {64, 82}, {40, 32}, 10);
            const float shackle = std::max(std::abs(Circle(p, {64, 50}, 24)) - 7, p.y - 62);
            const float legs = std::min(Segment(p, {40, 50}, {40, 62}, 7), Segment(p, {88, 50}, {88, 62}, 7));
            return std::min(body, std::min(shackle, legs));
        },
        kWhite);
    // The keyhole, cut out by painting it dark.
    pic.Paint(
        [](vec2 p) {
            return std::min(Circle(p, {64, 76}, 8), Segment(p, {64, 76}, {64, 96}, 4));
        },
        Colour{0.25f, 0.25f, 0.3f, 1});
    return pic;
}

// The hint's pointer: an arrow pointing down, white with a dark edge so that it shows on any object.
Picture Pointer() {
    Picture pic(kIcon, kIcon);
    const auto head = Head({64, 122}, {0, 1}, 46, 44);
    auto arrow = [&](vec2 p) { return std::min(Polygon(p, head), Segment(p, {64, 8}, {64, 80}, 16)); };
    pic.Paint([&](vec2 p) { return arrow(p) - 5; }, Colour{0.12f, 0.1f, 0.2f, 0.9f});
    pic.Paint(arrow, kWhite);
    return pic;
}

Picture Back() {
    return WhiteIcon([](vec2 p) {
        return std::min(Segment(p, {80, 22}, {38, 64}, 11), Segment(p, {38, 64}, {80, 106}, 11));
    });
}

Picture Play() {
    const std::vector<vec2> tri{{40, 22}, {108, 64}, {40, 106}};
    return WhiteIcon([&](vec2 p) { return Polygon(p, tri) - 6; });
}

struct Entry {
    const char* name;
    std::function<Picture()> make;
};

const std::vector<Entry>& Entries() {
    static const std::vector<Entry> entries = {
        {"ui_button.png", [] { return Plate(384, 104, 44, 9); }},
        {"ui_button_round.png", [] { return Plate(128, 128, 40, 8); }},
        {"ui_panel.png", [] { return Panel(340, 400); }},
        {"ui_bar.png", [] { return Bar(500, 80); }},
        {"icon_coin.png", Coin},
        {"icon_star.png", StarIcon},
        {"icon_shuffle.png", Shuffle},
        {"icon_profile.png", Profile},
        {"icon_sound.png", Sound},
        {"icon_clock.png", Clock},
        {"icon_lock.png", Lock},
        {"icon_pointer.png", Pointer},
        {"icon_back.png", Back},
        {"icon_play.png", Play},
    };
    return entries;
}

}  // namespace

std::vector<std::string> PictureNames() {
    std::vector<std::string> names;
    for (const Entry& e : Entries()) names.push_back(e.name);
    return names;
}

std::optional<std::vector<std::uint8_t>> PicturePng(std::string_view name) {
    for (const Entry& e : Entries())
        if (name == e.name) return e.make().Png();
    return std::nullopt;
}

}  // namespace demo
