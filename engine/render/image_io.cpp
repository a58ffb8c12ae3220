/*
 * Moves RGBA pixels between PNG files, the GL back buffer and memory, and measures how far two
 * images differ. Images in memory have their bottom row first, so writing and reading both flip
 * the rows and a written image reads back the same way up. Failed reads and writes throw, while a
 * size mismatch in a comparison is reported in its result.
 */
#include "engine/render/image_io.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <stdexcept>

#include "engine/platform/screen.h"
#include "engine/render/gl.h"

namespace engine {

void WritePng(const std::filesystem::path& path, const PixelImage& image) {
    const std::size_t expected = static_cast<std::size_t>(image.width) * image.height * 4;
    if (image.width < 1 || image.height < 1 || image.rgba.size() != expected)
        throw std::invalid_argument("image size does not match its pixel data");
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    stbi_flip_vertically_on_write(1);
    const int ok = stbi_write_png(path.string().c_str(), image.width, image.height, 4, image.rgba.data(),
                                  image.width * 4);
    // The flip flag is global to stb_image_write, so it is reset before the result is checked; a
    // failed write then leaves it reset too.
    stbi_flip_vertically_on_write(0);
    if (!ok) throw std::runtime_error("cannot write PNG " + path.string());
}

PixelImage ReadPng(const std::filesystem::path& path) {
    int w = 0, h = 0, channels = 0;
    stbi_set_flip_vertically_on_load_thread(1);
    // The last argument asks for four channels whatever the file holds, which the size computed
    // below relies on; `channels` only receives the file's own count.
    stbi_uc* data = stbi_load(path.string().c_str(), &w, &h, &channels, 4);
    stbi_set_flip_vertically_on_load_thread(0);
    if (!data) throw std::runtime_error("cannot read image " + path.string() + ": " + stbi_failure_reason());
    PixelImage img{w, h, std::vector<std::uint8_t>(data, data + static_cast<std::size_t>(w) * h * 4)};
    stbi_image_free(data);
    return img;
}

PixelImage ReadScreen() {
    PixelImage img;
    img.width = Screen::Width();
    img.height = Screen::Height();
    if (img.width < 1 || img.height < 1) throw std::runtime_error("no screen to read");
    img.rgba.resize(static_cast<std::size_t>(img.width) * img.height * 4);
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, img.width, img.height, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    return img;
}

void SaveScreenshot(const std::filesystem::path& path) {
    WritePng(path, ReadScreen());
}

ImageDifference CompareImages(const PixelImage& a, const PixelImage& b, int threshold) {
    ImageDifference d;
    d.sameSize = a.width == b.width && a.height == b.height && a.rgba.size() == b.rgba.size();
    // Images of different sizes have no pixel pairing, so the measures take their largest values.
    if (!d.sameSize) {
        d.maxChannelDelta = 255;
        d.meanChannelDelta = 255;
        d.fractionOver = 1;
        return d;
    }
    const std::size_t pixels = a.rgba.size() / 4;
    std::size_t over = 0;
    double sum = 0;
    for (std::size_t p = 0; p < pixels; ++p) {
        int worst = 0;
        for (int c = 0; c < 4; ++c) {
            const int delta = std::abs(int(a.rgba[p * 4 + c]) - int(b.rgba[p * 4 + c]));
            sum += delta;
            worst = std::max(worst, delta);
        }
        d.maxChannelDelta = std::max(d.maxChannelDelta, worst);
        // A pixel counts once however many of its channels differ, and only above the threshold:
        // with threshold 2, deltas 2, 0, 0, 0 do not count and 3, 3, 0, 0 count once.
        if (worst > threshold) ++over;
    }
    d.meanChannelDelta = pixels ? sum / double(pixels * 4) : 0;
    d.fractionOver = pixels ? double(over) / double(pixels) : 0;
    return d;
}

}  // namespace engine
