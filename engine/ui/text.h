// Text: a user-interface text element drawn from a font's distance atlas in its rectangle, with
// alignment, wrapping and an optional outline through its material ("_OutlineWidth", "OUTLINE_ON").
#pragma once

#include <memory>
#include <string>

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
    void SetText(std::string t) { text_ = std::move(t); }

    std::shared_ptr<Font> font;  // null: Font::Default()
    int fontSize = 32;           // canvas units from ascent to descent
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    float lineSpacing = 1.0f;

    // The material drawn with, with the font's atlas bound: the material set on this text, or else
    // a copy of the default text material made for this text alone, so that changing it (an
    // outline, say) never reaches other texts.
    std::shared_ptr<Material> materialForRendering() override;
    std::shared_ptr<Texture> mainTexture() const override;
    void Populate(UIMesh& mesh) override;

    // The laid-out size of the text in canvas units, without wrapping.
    Vector2 preferredSize();

private:
    std::shared_ptr<Font> ResolvedFont() const { return font ? font : Font::Default(); }
    std::string text_;
    std::shared_ptr<Material> instance_;
};

}  // namespace engine
