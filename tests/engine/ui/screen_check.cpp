/*
 * Reads the back buffer into memory on each call and compares, samples or counts its pixels, so a
 * test needing many pixels pays for many full reads.
 */
#include "tests/engine/ui/screen_check.h"

#include "engine/render/image_io.h"
#include "tests/engine/render/golden.h"

namespace engine::test {

::testing::AssertionResult ScreenMatchesGolden(const std::string& module, const std::string& name,
                                               int threshold, double maxFraction) {
    return MatchesGolden(ReadScreen(), module, name, threshold, maxFraction);
}

glm::ivec4 ScreenPixel(int x, int y) {
    const auto img = ReadScreen();
    // Rows are stored from the bottom, four bytes a pixel; x and y must lie inside the screen.
    const auto* p = &img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

int CountScreenPixels(const std::function<bool(const glm::ivec4&)>& test) {
    const auto img = ReadScreen();
    int n = 0;
    for (std::size_t i = 0; i + 3 < img.rgba.size(); i += 4)
        n += test({img.rgba[i], img.rgba[i + 1], img.rgba[i + 2], img.rgba[i + 3]});
    return n;
}

}  // namespace engine::test
