// Text: a user-interface text element drawn from a font's distance atlas in its rectangle, with
// alignment, wrapping and an optional outline through its material ("_OutlineWidth", "OUTLINE_ON").
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/font.h"
#include "engine/ui/graphic.h"

namespace engine {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

enum class HorizontalWrapMode { Wrap, Overflow };

class Text final : public Graphic {
public:
    const std::string& text() const { return text_; }
    void SetText(std::string t);

    std::shared_ptr<Font> font;  // null: Font::Default()
    int fontSize = 32;           // canvas units from ascent to descent
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    float lineSpacing = 1.0f;

    // A material for this text alone, with the font's atlas bound: the material set on this text, or
    // else a copy of the default text material made for it on the first call, so that changing it
    // (an outline, say) never reaches other texts. A text that never asked for one draws with its
    // font's shared material, which lets texts of one font share a draw call.
    std::shared_ptr<Material> materialForRendering() override;
    const std::shared_ptr<Material>& drawMaterial() const override;
    std::shared_ptr<Texture> mainTexture() const override;
    void Populate(UIMesh& mesh) override;

    // The laid-out size of the text in canvas units, without wrapping.
    Vector2 preferredSize();

protected:
    bool InputsChanged() override;

private:
    // Lines as broken for one string, font and width: what is costly about a text (decoding, glyph
    // lookups, kerning), kept until one of those changes.
    struct LaidGlyph {
        Font::Glyph glyph;
        float kerning = 0;  // towards the next glyph of the line, base pixels
    };
    struct LaidLine {
        std::size_t first = 0, count = 0;  // in glyphs
        float width = 0;                    // base pixels
    };

    const std::shared_ptr<Font>& ResolvedFont() const;
    // Breaks the text for `maxWidth` base pixels (0: only at newlines) unless already done.
    void Lay(Font& f, float maxWidth);

    struct Inputs {
        CommonInputs common;
        const Font* font = nullptr;
        int fontSize = 0;
        TextAnchor alignment = TextAnchor::UpperLeft;
        HorizontalWrapMode overflow = HorizontalWrapMode::Wrap;
        float lineSpacing = 0;
        float pixelsPerUnit = 0;
        std::uint64_t textSerial = 0;
        friend bool operator==(const Inputs&, const Inputs&) = default;
    };

    std::string text_;
    std::uint64_t textSerial_ = 1;
    std::shared_ptr<Material> instance_;
    Inputs last_;

    std::vector<LaidGlyph> glyphs_;
    std::vector<LaidLine> lines_;
    const Font* laidFont_ = nullptr;
    std::uint64_t laidSerial_ = 0;
    float laidWidth_ = -1;
};

}  // namespace engine
