// PNG bytes of an RGBA picture, for the generated textures.
#pragma once

#include <cstdint>
#include <vector>

namespace demo {

struct Rgba {
    std::uint8_t r, g, b, a;
};

// `px` holds width x height pixels, row by row from the top.
std::vector<std::uint8_t> PngOf(int width, int height, const std::vector<Rgba>& px);

}  // namespace demo
