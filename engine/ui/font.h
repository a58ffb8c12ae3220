// Font: a TrueType font (stb_truetype) whose glyphs are rendered on demand as signed distances into
// one atlas texture, so one atlas serves every size and the text shader can draw outlines.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/render/material.h"
#include "engine/render/texture.h"
#include "engine/ui/rect_transform.h"

namespace engine {

class Font {
public:
    // Glyphs are rendered at this pixel height (ascent to descent); quads scale from it.
    static constexpr float kBaseSize = 48.0f;
    // Distance, in base pixels, that the atlas encodes on either side of a glyph's edge.
    static constexpr int kSpread = 6;

    struct Glyph {
        // Quad corners relative to the pen on the baseline, base pixels, y up. Empty for blanks.
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        UIRect uv;  // in the atlas, fractions
        float advance = 0;
        bool hasQuad = false;
    };

    // Throws std::runtime_error when the file cannot be read or is not a font.
    static std::shared_ptr<Font> Load(const std::filesystem::path& path);
    static std::shared_ptr<Font> FromBytes(std::vector<std::uint8_t> bytes, std::string name = "font");
    // DejaVu Sans from the system's font folder, loaded once; null (and logged once) when it is missing.
    static std::shared_ptr<Font> Default();

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& name() const { return name_; }
    const Glyph& GetGlyph(char32_t codepoint);
    // Renders the glyphs of `text` that GetGlyph has not made yet, on several threads, so that laying
    // out a new text does not render its glyphs one after the other. They join the atlas when GetGlyph
    // asks for them, in the order it does, as without this call.
    void Prepare(std::u32string_view text);
    float Kerning(char32_t left, char32_t right) const;  // base pixels
    float ascent() const { return ascent_; }             // base pixels above the baseline
    float descent() const { return descent_; }           // base pixels, negative below it
    float lineGap() const { return lineGap_; }
    const std::shared_ptr<Texture2D>& atlas() const { return atlas_; }
    // The text material ("UI/Text" on this font's atlas) shared by every text of this font that has
    // no material of its own, so that such texts draw together. Made on first use.
    const std::shared_ptr<Material>& sharedMaterial();

private:
    struct Impl;
    Font(std::vector<std::uint8_t> bytes, std::string name);
    bool Place(int w, int h, int& x, int& y);

    std::string name_;
    std::unique_ptr<Impl> impl_;
    float scale_ = 1, ascent_ = 0, descent_ = 0, lineGap_ = 0;
    std::unordered_map<char32_t, Glyph> glyphs_;
    std::shared_ptr<Texture2D> atlas_;
    std::shared_ptr<Material> sharedMaterial_;
    int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
    bool atlasFullLogged_ = false;
};

// Decodes UTF-8; malformed bytes become U+FFFD.
std::u32string DecodeUtf8(std::string_view text);

}  // namespace engine
