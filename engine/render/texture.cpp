/*
 * Keeps CPU pixel data and GL objects in step for the two texture kinds. Texture2D edits only
 * touch a byte array, widen a range of changed rows and raise a version; the GL work waits until
 * NativeHandle, which compares versions and sends the whole image or just those rows.
 * RenderTexture has no CPU copy and builds its framebuffer on first use. Both remember the device
 * generation their GL names came from, so names left from an earlier device are dropped rather
 * than used or deleted. GL calls therefore need a current device, while pixel edits and decoding
 * do not.
 */
#include "engine/render/texture.h"

#include <stb_image.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "engine/render/gl_objects.h"

namespace engine {
namespace {

std::uint8_t ToByte(float v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

}  // namespace

// Works on whatever is bound to GL_TEXTURE_2D, so callers bind first. `fresh` forces the calls for
// a new GL object, which starts with GL's defaults whatever this object applied to an earlier one.
void Texture::ApplySampling(bool fresh) {
    // Gives each filter and wrap pair its own number, 0 to 3: Bilinear with Clamp is 1 * 2 + 1 =
    // 3. The initial -1 matches none of them.
    const int key = int(filterMode) * 2 + int(wrapMode);
    if (!fresh && key == appliedSampling_) return;
    appliedSampling_ = key;
    const GLint filter = filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    const GLint wrap = wrapMode == WrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    // Only level 0 is ever uploaded, and GL's default minifying filter expects mipmaps; without
    // this the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

namespace {

// Generation 0 means no GL objects are held. A name from another generation may by now denote an
// unrelated object, so it must not be deleted or bound.
bool Owned(std::uint64_t generation) {
    return generation != 0 && generation == gfx::LiveGeneration();
}

}  // namespace

Texture::Texture(int width, int height) : Object("Texture"), width_(width), height_(height) {
    // Runs before the derived constructors size their storage, so a negative side never reaches
    // the casts to size_t.
    if (width < 1 || height < 1)
        throw std::invalid_argument("texture size " + std::to_string(width) + "x" + std::to_string(height));
}
Texture::~Texture() = default;

// ---- Texture2D

Texture2D::Texture2D(int width, int height) : Texture(width, height) {
    Reinitialize(width, height);
}

Texture2D::Texture2D(int width, int height, const Color& fill) : Texture(width, height) {
    const std::uint8_t texel[4] = {ToByte(fill.r), ToByte(fill.g), ToByte(fill.b), ToByte(fill.a)};
    pixels_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (std::size_t i = 0; i < pixels_.size(); i += 4) std::memcpy(&pixels_[i], texel, 4);
    // The version needs no bump here: it starts at 1 and uploaded_ at 0, which already makes the
    // first NativeHandle upload.
    ChangedRows(0, height);
}

// Keeps one half-open range covering all changes, with from >= to meaning empty. Changing rows 2
// and 9 gives [2, 10), so the unchanged rows between them are sent too.
void Texture2D::ChangedRows(int from, int to) {
    if (changedFrom_ >= changedTo_) {
        changedFrom_ = from;
        changedTo_ = to;
    } else {
        changedFrom_ = std::min(changedFrom_, from);
        changedTo_ = std::max(changedTo_, to);
    }
}

Texture2D::~Texture2D() {
    if (Owned(generation_)) glDeleteTextures(1, &handle_);
}

void Texture2D::Reinitialize(int width, int height) {
    if (width < 1 || height < 1) throw std::invalid_argument("texture size must be positive");
    width_ = width;
    height_ = height;
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 255);
    ChangedRows(0, height);
    ++version_;
}

std::shared_ptr<Texture2D> Texture2D::Decode(std::span<const std::uint8_t> bytes) {
    int w = 0, h = 0, channels = 0;
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) throw std::runtime_error("image data too large");
    // The header alone says how large the picture is: a small file may claim a huge one, and decoding
    // it would take the memory before anything fails.
    if (stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels) &&
        (w > kMaxDecodeSide || h > kMaxDecodeSide))
        throw std::runtime_error("image of " + std::to_string(w) + "x" + std::to_string(h) +
                                 " pixels is larger than " + std::to_string(kMaxDecodeSide) +
                                 " pixels a side");
    // Images are stored top row first; GL samples bottom row first.
    stbi_set_flip_vertically_on_load_thread(1);
    // The final 4 asks for RGBA whatever the file holds; `channels` receives the file's own count
    // and is not used further.
    stbi_uc* data = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    // The flip setting persists for the thread, so it is put back before the failure check can
    // throw.
    stbi_set_flip_vertically_on_load_thread(0);
    if (!data) throw std::runtime_error(std::string("cannot decode image: ") + stbi_failure_reason());
    auto tex = std::make_shared<Texture2D>(w, h);
    tex->SetPixels({data, static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4});
    stbi_image_free(data);
    return tex;
}

std::shared_ptr<Texture2D> Texture2D::Load(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open image " + path.string());
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Decode's exceptions pass through to the caller; on success the name is the file name without
    // its extension.
    auto tex = Decode(bytes);
    tex->SetName(path.stem().string());
    return tex;
}

const std::shared_ptr<Texture2D>& Texture2D::White() {
    static const auto t = [] {
        auto w = std::make_shared<Texture2D>(1, 1);
        w->SetName("white");
        return w;
    }();
    return t;
}

const std::shared_ptr<Texture2D>& Texture2D::Black() {
    static const auto t = [] {
        auto b = std::make_shared<Texture2D>(1, 1);
        b->SetPixel(0, 0, colors::kBlack);
        b->SetName("black");
        return b;
    }();
    return t;
}

void Texture2D::SetPixels(std::span<const std::uint8_t> rgba) {
    if (rgba.size() != pixels_.size())
        throw std::invalid_argument("pixel data of " + std::to_string(rgba.size()) + " bytes for a " +
                                    std::to_string(width_) + "x" + std::to_string(height_) + " texture");
    std::copy(rgba.begin(), rgba.end(), pixels_.begin());
    ChangedRows(0, height_);
    ++version_;
}

// Coordinates outside the texture read the nearest edge pixel, whereas SetPixel ignores them.
Color Texture2D::GetPixel(int x, int y) const {
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    const std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
    return Color(p[0], p[1], p[2], p[3]) / 255.0f;
}

void Texture2D::SetPixel(int x, int y, const Color& c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    // Four bytes per pixel, row by row from the bottom: in a texture 4 wide, (1, 2) starts at byte
    // (2 * 4 + 1) * 4 = 36.
    std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
    for (int i = 0; i < 4; ++i) p[i] = ToByte(c[i]);
    ChangedRows(y, y + 1);
    ++version_;
}

unsigned Texture2D::NativeHandle() {
    // After a device change the old name is forgotten, and uploaded_ = 0 forces a full upload into
    // the new texture.
    if (!Owned(generation_)) {
        handle_ = 0;
        uploaded_ = 0;
    }
    const bool fresh = !handle_;
    if (fresh) {
        glGenTextures(1, &handle_);
        generation_ = gfx::LiveGeneration();
    }
    // Binds even when nothing changed, because ApplySampling below acts on the bound texture.
    glBindTexture(GL_TEXTURE_2D, handle_);
    if (uploaded_ != version_) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // A change that SetPixel did not record (Apply alone) takes the whole texture, as the first
        // upload does.
        const bool whole = uploaded_ == 0 || uploadedWidth_ != width_ || uploadedHeight_ != height_ ||
                           changedFrom_ >= changedTo_;
        if (whole) {
            // Allocates storage as well as filling it, so it also serves a changed size;
            // glTexSubImage2D can only write into existing storage.
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         pixels_.data());
            uploadedWidth_ = width_;
            uploadedHeight_ = height_;
        } else {
            const std::size_t row = static_cast<std::size_t>(width_) * 4;
            // For a width of 512 and rows [10, 14), this sends 4 rows starting 512 * 4 * 10 =
            // 20480 bytes into the pixels.
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, changedFrom_, width_, changedTo_ - changedFrom_, GL_RGBA,
                            GL_UNSIGNED_BYTE, pixels_.data() + row * static_cast<std::size_t>(changedFrom_));
        }
        changedFrom_ = changedTo_ = 0;
        uploaded_ = version_;
    }
    ApplySampling(fresh);
    return handle_;
}

// ---- RenderTexture

RenderTexture::RenderTexture(int width, int height, int depth) : Texture(width, height), depth_(depth) {
    if (depth < 0) throw std::invalid_argument("depth-buffer argument must not be negative");
    SetName("RenderTexture");
}

RenderTexture::~RenderTexture() {
    Release();
}

int RenderTexture::depthBits() const {
    return depth_ == 0 ? 0 : depth_ <= 16 ? 16 : 24;
}

bool RenderTexture::IsCreated() const {
    return fbo_ != 0 && Owned(generation_);
}

void RenderTexture::Create() {
    if (IsCreated()) return;
    // Past the check above, any names still here belong to another device, so they are cleared
    // without deletion.
    color_ = depthBuffer_ = fbo_ = 0;
    generation_ = gfx::LiveGeneration();
    if (!generation_) throw std::logic_error("RenderTexture::Create needs a live render device");
    glGenTextures(1, &color_);
    glBindTexture(GL_TEXTURE_2D, color_);
    // Null data reserves storage with undefined contents until something draws or clears.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    ApplySampling(true);
    GLint previous = 0;
    // The caller's framebuffer is saved and rebound below, so first use in the middle of drawing
    // does not redirect later draws.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
    if (depthBits()) {
        glGenRenderbuffers(1, &depthBuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
        // Above 16 bits, depth and stencil share one renderbuffer, which needs the combined
        // attachment point.
        const bool stencil = depthBits() > 16;
        glRenderbufferStorage(GL_RENDERBUFFER, stencil ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT16, width_,
                              height_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                  GL_RENDERBUFFER, depthBuffer_);
    }
    // Must be read before the previous framebuffer is rebound, since it reports on the bound one.
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        // Frees the partial objects and resets the generation, so IsCreated stays false and a
        // later use tries again.
        Release();
        throw std::runtime_error("render texture framebuffer incomplete: " + std::to_string(status));
    }
}

// Safe to repeat: names are zeroed and the generation cleared even when the device is gone and
// nothing can be deleted.
void RenderTexture::Release() {
    if (Owned(generation_)) {
        if (fbo_) glDeleteFramebuffers(1, &fbo_);
        if (depthBuffer_) glDeleteRenderbuffers(1, &depthBuffer_);
        if (color_) glDeleteTextures(1, &color_);
    }
    color_ = depthBuffer_ = fbo_ = 0;
    generation_ = 0;
}

unsigned RenderTexture::NativeHandle() {
    Create();
    glBindTexture(GL_TEXTURE_2D, color_);
    // Picks up filter or wrap changes made since creation; otherwise it returns at once.
    ApplySampling(false);
    return color_;
}

unsigned RenderTexture::Framebuffer() {
    Create();
    return fbo_;
}

std::vector<std::uint8_t> RenderTexture::ReadPixels() {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width_) * height_ * 4);
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    // Framebuffer() may create the target here, but Create restores the binding, so `previous`
    // still holds the caller's.
    glBindFramebuffer(GL_FRAMEBUFFER, Framebuffer());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    return out;
}

}  // namespace engine
