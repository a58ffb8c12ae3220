/*
 * Turns a TrueType font into glyphs that texts can draw from one atlas of signed distances.
 * GetGlyph measures a character, renders it or takes the picture Prepare made ahead, finds it a
 * slot with Place, copies it into the atlas and caches the result. Prepare spreads the slow
 * rendering over threads but leaves the atlas alone, so slots are handed out on the calling thread
 * in order of use. DecodeUtf8 turns text into the code points these methods take.
 */
#include "engine/ui/font.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

#include <stb_truetype.h>

#include "engine/core/log.h"

namespace engine {
namespace {
constexpr int kAtlasSize = 1024;
constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Threads that render the glyphs of one text side by side, the calling one included.
constexpr unsigned kMaxRenderThreads = 8;

struct FreeSdf {
    // The picture was allocated by stb_truetype and has to go back through its own free function.
    void operator()(unsigned char* p) const { stbtt_FreeSDF(p, nullptr); }
};

// A glyph's signed distances as stb_truetype renders them; no picture for a glyph without outline.
struct Picture {
    // xoff and yoff lead from the glyph's origin on the baseline to the picture's top-left corner,
    // with y pointing down.
    int w = 0, h = 0, xoff = 0, yoff = 0;
    std::unique_ptr<unsigned char, FreeSdf> sdf;
};

Picture Render(const stbtt_fontinfo& info, float scale, char32_t cp) {
    Picture p;
    // The outline itself gets the value 128. The value falls by 128 over kSpread pixels, so it
    // reaches 0 at the border of the padding, which is kSpread wide as well.
    p.sdf.reset(stbtt_GetCodepointSDF(&info, scale, int(cp), Font::kSpread, 128, 128.0f / Font::kSpread, &p.w,
                                      &p.h, &p.xoff, &p.yoff));
    return p;
}

}  // namespace

struct Font::Impl {
    // info keeps a pointer into these bytes, so they must stay in place for as long as the font is
    // used.
    std::vector<std::uint8_t> bytes;
    stbtt_fontinfo info{};
    // Rendered by Prepare and not asked for yet. They take their place in the atlas only when asked
    // for, so the atlas is laid out in the order the glyphs are used, with or without Prepare.
    std::unordered_map<char32_t, Picture> ahead;
    bool threadsFailedLogged = false;
};

Font::Font(std::vector<std::uint8_t> bytes, std::string name)
    : name_(std::move(name)), impl_(std::make_unique<Impl>()) {
    impl_->bytes = std::move(bytes);
    const unsigned char* data = impl_->bytes.data();
    // An empty buffer is turned away here, before stb_truetype would read its header.
    const int offset = impl_->bytes.empty() ? -1 : stbtt_GetFontOffsetForIndex(data, 0);
    if (offset < 0 || !stbtt_InitFont(&impl_->info, data, offset))
        throw std::runtime_error("not a TrueType font: " + name_);
    scale_ = stbtt_ScaleForPixelHeight(&impl_->info, kBaseSize);
    int a = 0, d = 0, g = 0;
    stbtt_GetFontVMetrics(&impl_->info, &a, &d, &g);
    ascent_ = float(a) * scale_;
    descent_ = float(d) * scale_;
    lineGap_ = float(g) * scale_;
    // White with zero distance: texels between glyphs read as far outside every edge.
    atlas_ = std::make_shared<Texture2D>(kAtlasSize, kAtlasSize, Color(1, 1, 1, 0));
    atlas_->filterMode = FilterMode::Bilinear;
}

// Defined here, where Impl is complete, as deleting it requires the full type.
Font::~Font() = default;

std::shared_ptr<Font> Font::Load(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw std::runtime_error("cannot read font " + path.string());
    // The stream was opened at its end, so the position is the file's size.
    const std::streamoff size = in.tellg();
    if (size < 0) throw std::runtime_error("cannot read font " + path.string());
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size))
        throw std::runtime_error("cannot read font " + path.string());
    return FromBytes(std::move(bytes), path.filename().string());
}

std::shared_ptr<Font> Font::FromBytes(std::vector<std::uint8_t> bytes, std::string name) {
    return std::shared_ptr<Font>(new Font(std::move(bytes), std::move(name)));
}

std::shared_ptr<Font> Font::Default() {
    static std::shared_ptr<Font> font;
    static std::once_flag once;
    // The exception is caught inside the call, so a failed load counts as done: it is logged once,
    // not tried again, and Default returns null from then on.
    std::call_once(once, [] {
        try {
            font = Load(kDefaultFontPath);
        } catch (const std::exception& e) {
            log::Error(std::string("default font unavailable, texts draw nothing: ") + e.what());
        }
    });
    return font;
}

// Fills the atlas in shelves from left to right, with one texel between neighbours. With shelfX_
// at 1000, a glyph 40 wide would end at 1040, past 1024, so a new shelf starts; if the old one was
// at 0 and 50 high, the new one is at 51. When the height does not fit, the shelf stays open and a
// lower glyph may still find room.
bool Font::Place(int w, int h, int& x, int& y) {
    if (w > kAtlasSize || h > kAtlasSize) return false;
    if (shelfX_ + w > kAtlasSize) {
        shelfY_ += shelfHeight_ + 1;
        shelfX_ = 0;
        shelfHeight_ = 0;
    }
    if (shelfY_ + h > kAtlasSize) return false;
    x = shelfX_;
    y = shelfY_;
    shelfX_ += w + 1;
    shelfHeight_ = std::max(shelfHeight_, h);
    return true;
}

const Font::Glyph& Font::GetGlyph(char32_t cp) {
    // A glyph is worked out once; later calls return the cached one.
    if (auto it = glyphs_.find(cp); it != glyphs_.end()) return it->second;
    Glyph g;
    int adv = 0, lsb = 0;
    stbtt_GetCodepointHMetrics(&impl_->info, int(cp), &adv, &lsb);
    g.advance = float(adv) * scale_;
    Picture picture;
    if (auto it = impl_->ahead.find(cp); it != impl_->ahead.end()) {
        picture = std::move(it->second);
        impl_->ahead.erase(it);
    } else {
        picture = Render(impl_->info, scale_, cp);
    }
    // A character without an outline, such as a space, has no picture but keeps its advance.
    if (const unsigned char* sdf = picture.sdf.get()) {
        const int w = picture.w, h = picture.h, xoff = picture.xoff, yoff = picture.yoff;
        int ax = 0, ay = 0;
        if (Place(w, h, ax, ay)) {
            // The bitmap's rows run top to bottom, the texture's bottom to top: the glyph's top row
            // lands on the highest texture row of its slot.
            for (int row = 0; row < h; ++row)
                for (int col = 0; col < w; ++col)
                    atlas_->SetPixel(ax + col, ay + (h - 1 - row),
                                     Color(1, 1, 1, sdf[row * w + col] / 255.0f));
            atlas_->Apply();
            // The quad is relative to the origin on the baseline with y up, so the offsets change
            // sign: yoff -30 and h 40 give a top y1 of 30 and a bottom y0 of -10.
            g.x0 = float(xoff);
            g.x1 = float(xoff + w);
            g.y1 = float(-yoff);
            g.y0 = float(-yoff - h);
            g.uv = {float(ax) / kAtlasSize, float(ay) / kAtlasSize, float(w) / kAtlasSize,
                    float(h) / kAtlasSize};
            g.hasQuad = true;
        } else if (!atlasFullLogged_) {
            atlasFullLogged_ = true;
            log::Warning("font atlas of " + name_ + " is full; further glyphs are not drawn");
        }
    }
    // Cached even when no slot was found, so placement is not tried again for this character.
    return glyphs_.emplace(cp, g).first->second;
}

// Renders ahead the glyphs of a text that are neither cached nor waiting, a repeated character
// once. Calling it is optional: GetGlyph renders whatever is absent.
void Font::Prepare(std::u32string_view text) {
    std::vector<char32_t> missing;
    for (char32_t cp : text) {
        if (cp == U'\n' || glyphs_.count(cp) || impl_->ahead.count(cp)) continue;
        if (std::find(missing.begin(), missing.end(), cp) == missing.end()) missing.push_back(cp);
    }
    if (missing.size() < 2) return;  // a single glyph is rendered as fast where it is asked for
    std::vector<Picture> pictures(missing.size());
    std::atomic<std::size_t> next{0};
    const stbtt_fontinfo& info = impl_->info;
    auto work = [&] {
        // fetch_add gives each index to a single thread, so no two write the same picture, and the
        // vector keeps its size meanwhile.
        for (std::size_t i; (i = next.fetch_add(1)) < missing.size();)
            pictures[i] = Render(info, scale_, missing[i]);
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // The calling thread works too, hence the minus one: 20 glyphs on 4 cores take 3 helpers.
    // hardware_concurrency may report 0, which is raised to 1 above.
    const std::size_t helpers = std::min<std::size_t>({missing.size(), kMaxRenderThreads, cores}) - 1;
    {
        std::vector<std::jthread> threads;  // joined before `pictures` goes
        try {
            for (std::size_t i = 0; i < helpers; ++i) threads.emplace_back(work);
        } catch (const std::system_error& e) {
            // Fewer threads only take longer; the glyphs are the same.
            if (!impl_->threadsFailedLogged)
                log::Warning(std::string("font: glyphs rendered on fewer threads: ") + e.what());
            impl_->threadsFailedLogged = true;
        }
        // Finishes the work even if no helper could be started.
        work();
    }
    // Reached after the helpers have joined, so the map is filled by one thread.
    for (std::size_t i = 0; i < missing.size(); ++i) impl_->ahead.emplace(missing[i], std::move(pictures[i]));
}

const std::shared_ptr<Material>& Font::sharedMaterial() {
    if (!sharedMaterial_) {
        // Made at first use and then shared, so a change to it shows in all texts that draw with
        // it.
        sharedMaterial_ = std::make_shared<Material>("UI/Text");
        sharedMaterial_->SetName("Text material of " + name_);
        sharedMaterial_->SetMainTexture(atlas_);
    }
    return sharedMaterial_;
}

float Font::Kerning(char32_t left, char32_t right) const {
    return float(stbtt_GetCodepointKernAdvance(&impl_->info, int(left), int(right))) * scale_;
}

// Decodes leniently: a malformed byte becomes U+FFFD and decoding resumes at the next byte, so a
// sequence cut off after E2 82 yields two replacements.
std::u32string DecodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the length; 0 marks a stray continuation byte or an
        // invalid lead.
        int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + len > s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // Keeps the lead byte's payload bits. For E2 82 AC the mask is 0x0F, leaving 2; adding six
        // bits twice gives 0x82 and then 0x20AC.
        char32_t cp = len == 1 ? c : c & (0xFF >> (len + 1));
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc >> 6) != 0x2) ok = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms and surrogates are malformed too.
        static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        // kMin is indexed by length: C0 80 decodes to 0, below the 0x80 a two-byte form must
        // reach, and is rejected.
        if (!ok || cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += len;
    }
    return out;
}

}  // namespace engine
