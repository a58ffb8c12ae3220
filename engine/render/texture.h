// Textures: Texture2D holds RGBA8 pixels on the CPU and uploads them when first sampled after a
// change; RenderTexture is a colour target with an optional depth buffer that cameras draw into
// and materials and UI images can sample.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/object.h"
#include "engine/render/color.h"

namespace engine {

enum class FilterMode { Point, Bilinear };
enum class WrapMode { Repeat, Clamp };

class Texture : public Object {
public:
    Texture(int width, int height);
    ~Texture() override;

    int width() const { return width_; }
    int height() const { return height_; }
    FilterMode filterMode = FilterMode::Bilinear;
    WrapMode wrapMode = WrapMode::Clamp;

    // The GL texture name, created or refreshed as needed; needs a current render device.
    virtual unsigned NativeHandle() = 0;

protected:
    // Sets filter and wrap on the bound texture when they differ from what it last got.
    void ApplySampling(bool fresh);

    int width_;
    int height_;

private:
    int appliedSampling_ = -1;
};

class Texture2D final : public Texture {
public:
    // Opaque white pixels.
    Texture2D(int width, int height);
    // Every pixel `fill`: the pixels are written once, where making a texture and then setting its
    // pixels writes them twice.
    Texture2D(int width, int height, const Color& fill);
    ~Texture2D() override;

    // The widest and tallest picture Decode accepts (what mobile GPUs take, at 256 MB of RGBA).
    static constexpr int kMaxDecodeSide = 8192;
    // Decodes PNG, JPEG, TGA or BMP bytes. Throws std::runtime_error on data it cannot decode and on a
    // picture wider or taller than kMaxDecodeSide.
    static std::shared_ptr<Texture2D> Decode(std::span<const std::uint8_t> bytes);
    static std::shared_ptr<Texture2D> Load(const std::filesystem::path& path);
    // Shared 1 x 1 fallbacks for samplers that a material leaves unset.
    static const std::shared_ptr<Texture2D>& White();
    static const std::shared_ptr<Texture2D>& Black();

    // Rows bottom to top, 4 bytes per pixel: the layout GL samples.
    std::span<const std::uint8_t> pixels() const { return pixels_; }
    // Throws std::invalid_argument when the size does not match width x height x 4.
    void SetPixels(std::span<const std::uint8_t> rgba);
    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, const Color& c);
    // Replaces size and pixels (all white).
    void Reinitialize(int width, int height);
    // Pixel changes reach the GPU at the next draw; Apply exists for callers that batch SetPixel.
    void Apply() { ++version_; }

    // Uploads the pixels when they changed: once the GPU holds the texture, only the rows SetPixel
    // changed since (a font atlas takes a glyph at a time into a 4 MB texture).
    unsigned NativeHandle() override;

private:
    void ChangedRows(int from, int to);

    std::vector<std::uint8_t> pixels_;
    std::uint64_t version_ = 1;
    std::uint64_t uploaded_ = 0;
    std::uint64_t generation_ = 0;
    unsigned handle_ = 0;
    int uploadedWidth_ = 0, uploadedHeight_ = 0;  // of the GPU's copy
    int changedFrom_ = 0, changedTo_ = 0;         // rows [from, to) changed since the last upload
};

class RenderTexture final : public Texture {
public:
    // `depth` is the depth-buffer argument: 0 gives none, 1 to 16 a 16-bit depth buffer, more a
    // 24-bit depth buffer with 8 stencil bits. Throws std::invalid_argument for sizes below 1 or a
    // negative depth.
    RenderTexture(int width, int height, int depth);
    ~RenderTexture() override;

    int depth() const { return depth_; }
    int depthBits() const;
    // GPU storage is made on first use; Release frees it (a later use makes it again).
    void Create();
    void Release();
    bool IsCreated() const;

    unsigned NativeHandle() override;
    unsigned Framebuffer();

    // RGBA8 rows bottom to top.
    std::vector<std::uint8_t> ReadPixels();

private:
    int depth_;
    std::uint64_t generation_ = 0;
    unsigned color_ = 0, depthBuffer_ = 0, fbo_ = 0;
};

}  // namespace engine
