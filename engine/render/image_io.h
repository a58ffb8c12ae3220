// PNG files and frame read-back: screenshots, golden-image tests and the model preview's captures.
// Pixel rows are kept bottom to top (as GL reads them) and flipped only when a file is written or
// read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace engine {

struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width x height x 4, bottom row first
};

// Throws std::runtime_error when the file cannot be written or read.
void WritePng(const std::filesystem::path& path, const PixelImage& image);
PixelImage ReadPng(const std::filesystem::path& path);

// The pixels of the screen's back buffer (call before the buffers are swapped).
PixelImage ReadScreen();
// ReadScreen written as a PNG; parent folders are created.
void SaveScreenshot(const std::filesystem::path& path);

struct ImageDifference {
    bool sameSize = false;
    int maxChannelDelta = 0;      // largest difference of one channel of one pixel, 0..255
    double meanChannelDelta = 0;  // over every channel of every pixel
    double fractionOver = 0;      // share of pixels with some channel differing by more than `threshold`
};
ImageDifference CompareImages(const PixelImage& a, const PixelImage& b, int threshold);

}  // namespace engine
