// The demo 2D skeleton: a pole with a cloth of three parts waving from its top and a star that blinks,
// and the 64 x 64 texture its regions come from.
#include <cmath>
#include <string>
#include <vector>

#include "tools/figure/generated.h"
#include "tools/figure/png.h"

namespace demo {
namespace {

// Side of the square texture and also its row stride: pixel (x, y) is at y * kSide + x. Neither
// painter below checks bounds, so a rectangle has to lie inside 0 to 63 both ways.
constexpr int kSide = 64;

// Regions of the texture, in pixels from its top-left corner (as the skeleton file gives them).
struct Rect {
    int x, y, w, h;
};
// The same four rectangles stand as plain numbers under "regions" in FlagSkeleton, so a change
// here has to be made there too. They sit side by side without overlapping.
constexpr Rect kPole{0, 0, 8, 64}, kCloth{8, 0, 24, 32}, kStar{32, 0, 16, 16}, kStarLit{48, 0, 16, 16};

// Overwrites, alpha included, rather than blending, so a later call wins where two overlap.
void Fill(std::vector<Rgba>& px, Rect r, Rgba c) {
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) px[static_cast<std::size_t>(y * kSide + x)] = c;
}

// A diamond filling the rectangle, transparent around it.
void Diamond(std::vector<Rgba>& px, Rect r, Rgba c) {
    // The half pixel puts the centre between two pixel indices, which keeps the shape symmetric.
    // For kStar cx is 32 + 8 - 0.5 = 39.5, and the top row paints just columns 39 and 40.
    const float cx = r.x + r.w * 0.5f - 0.5f, cy = r.y + r.h * 0.5f - 0.5f;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x)
            if (std::fabs(x - cx) / (r.w * 0.5f) + std::fabs(y - cy) / (r.h * 0.5f) <= 1.0f)
                px[static_cast<std::size_t>(y * kSide + x)] = c;
}

}  // namespace

std::vector<std::uint8_t> FlagTexturePng() {
    // Starts fully transparent, which is what stays in the corners around the diamonds.
    std::vector<Rgba> px(kSide * kSide, Rgba{0, 0, 0, 0});
    Fill(px, kPole, {120, 80, 40, 255});
    // Stripes go on after their base colour: this one covers columns 2 and 3 of the pole, the next
    // one rows 12 to 19 of the cloth.
    Fill(px, {kPole.x + 2, kPole.y, 2, kPole.h}, {150, 105, 60, 255});
    Fill(px, kCloth, {200, 30, 40, 255});
    Fill(px, {kCloth.x, kCloth.y + 12, kCloth.w, 8}, {245, 245, 245, 255});
    Diamond(px, kStar, {250, 200, 30, 255});
    Diamond(px, kStarLit, {255, 255, 235, 255});
    return PngOf(kSide, kSide, px);
}

std::string FlagSkeleton() {
    // Each cloth bone hangs from the one before, so a turn of cloth1 carries the other two along.
    // The bones are 40 apart but the pieces 42 wide, so neighbours overlap by 2 at rest. Every
    // bone track ends on its starting value, so the loop doesn't jump; the star shows "star_lit"
    // from 0.5 on.
    return R"({
  "texture": "textures/flag",
  "regions": {
    "pole": [0, 0, 8, 64], "cloth": [8, 0, 24, 32], "star": [32, 0, 16, 16], "star_lit": [48, 0, 16, 16]
  },
  "bones": [
    { "name": "root" },
    { "name": "pole", "parent": "root" },
    { "name": "cloth1", "parent": "pole", "x": 6, "y": 200 },
    { "name": "cloth2", "parent": "cloth1", "x": 40 },
    { "name": "cloth3", "parent": "cloth2", "x": 40 },
    { "name": "top", "parent": "pole", "y": 222 }
  ],
  "slots": [
    { "name": "pole", "bone": "pole", "attachment": "pole" },
    { "name": "cloth1", "bone": "cloth1", "attachment": "cloth" },
    { "name": "cloth2", "bone": "cloth2", "attachment": "cloth", "color": [0.92, 0.92, 0.92, 1] },
    { "name": "cloth3", "bone": "cloth3", "attachment": "cloth", "color": [0.84, 0.84, 0.84, 1] },
    { "name": "star", "bone": "top", "attachment": "star" }
  ],
  "attachments": {
    "pole": { "pole": { "region": "pole", "y": 110, "width": 10, "height": 220 } },
    "cloth1": { "cloth": { "region": "cloth", "x": 20, "y": -30, "width": 42, "height": 60 } },
    "cloth2": { "cloth": { "region": "cloth", "x": 20, "y": -30, "width": 42, "height": 60 } },
    "cloth3": { "cloth": { "region": "cloth", "x": 20, "y": -30, "width": 42, "height": 60 } },
    "star": { "star": { "region": "star", "width": 24, "height": 24 },
              "star_lit": { "region": "star_lit", "width": 28, "height": 28 } }
  },
  "animations": {
    "wave": {
      "duration": 1,
      "bones": {
        "cloth1": { "rotate": [[0, 0], [0.5, -6], [1, 0]] },
        "cloth2": { "rotate": [[0, 6], [0.5, -10], [1, 6]] },
        "cloth3": { "rotate": [[0, 10], [0.5, -14], [1, 10]],
                    "scale": [[0, 1, 1], [0.5, 0.9, 1.05], [1, 1, 1]] },
        "top": { "translate": [[0, 0, 0], [0.5, 0, 3], [1, 0, 0]] }
      },
      "slots": { "star": { "attachment": [[0, "star"], [0.5, "star_lit"]] } }
    }
  }
}
)";
}

}  // namespace demo
