#include "tools/figure/png.h"

#include <stb_image_write.h>

#include <cstdlib>

namespace demo {
namespace {

void Append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* p = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}

}  // namespace

std::vector<std::uint8_t> PngOf(int width, int height, const std::vector<Rgba>& px) {
    std::vector<std::uint8_t> png;
    // Only an allocation failure makes the encoder give up, and the pack step cannot go on without it.
    if (!stbi_write_png_to_func(&Append, &png, width, height, 4, px.data(), width * 4)) std::abort();
    return png;
}

}  // namespace demo
