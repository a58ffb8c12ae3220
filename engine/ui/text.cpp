/*
 * Breaks UTF-8 text into lines, turns them into glyph quads in screen pixels, and picks the
 * material and atlas to draw them with. Layout measures in the font's base pixels and Populate
 * scales the result, so the lines kept by Lay survive a change of colour, alignment or line
 * spacing. SetText moves a serial, which InputsChanged and Lay compare instead of the string. The
 * font's Prepare has to see the decoded characters before Layout looks up their glyphs.
 */
#include "engine/ui/text.h"

#include <algorithm>
#include <vector>

#include "engine/ui/canvas.h"

namespace engine {
namespace {

struct Line {
    std::u32string chars;
    float width = 0;  // base pixels
};

// Kerning counts only between two characters inside the range: three characters give three
// advances and two kernings, just as Populate moves its pen.
float Advance(Font& f, const std::u32string& s, std::size_t from, std::size_t to) {
    float w = 0;
    for (std::size_t i = from; i < to; ++i) {
        w += f.GetGlyph(s[i]).advance;
        if (i + 1 < to) w += f.Kerning(s[i], s[i + 1]);
    }
    return w;
}

// Breaks at newlines, and with a positive `maxWidth` (base pixels) also at spaces; a word longer
// than the width gets a line of its own rather than being cut.
std::vector<Line> Layout(Font& f, const std::u32string& text, float maxWidth) {
    std::vector<Line> lines;
    std::size_t start = 0;
    // The test is <= so that empty text, or text ending in a newline, still gets its last, empty
    // line: "a\n" gives two lines. Callers subtract one from the line count and rely on there
    // being at least one.
    while (start <= text.size()) {
        std::size_t end = text.find(U'\n', start);
        if (end == std::u32string::npos) end = text.size();
        std::u32string para = text.substr(start, end - start);
        if (maxWidth <= 0) {
            lines.push_back({para, Advance(f, para, 0, para.size())});
        } else {
            std::u32string cur;
            std::size_t i = 0;
            while (i < para.size()) {
                std::size_t j = para.find(U' ', i);
                if (j == std::u32string::npos) j = para.size();
                std::u32string word = para.substr(i, j - i);
                std::u32string candidate = cur.empty() ? word : cur + U' ' + word;
                // The whole candidate is measured, as the space and its kerning take room too.
                // With a maxWidth of 100, "aa" at 60 and "aa bb" at 110, "bb" starts the next
                // line.
                if (!cur.empty() && Advance(f, candidate, 0, candidate.size()) > maxWidth) {
                    lines.push_back({cur, Advance(f, cur, 0, cur.size())});
                    cur = word;
                } else {
                    cur = std::move(candidate);
                }
                i = j + 1;
            }
            lines.push_back({cur, Advance(f, cur, 0, cur.size())});
        }
        if (end == text.size()) break;
        start = end + 1;
    }
    return lines;
}

const std::shared_ptr<Font>& DefaultFont() {
    static const std::shared_ptr<Font> font = Font::Default();
    return font;
}

}  // namespace

void Text::SetText(std::string t) {
    // The same text keeps its serial, so the lines already laid stay in use.
    if (t == text_) return;
    text_ = std::move(t);
    ++textSerial_;
}

const std::shared_ptr<Font>& Text::ResolvedFont() const {
    return font ? font : DefaultFont();
}

std::shared_ptr<Material> Text::materialForRendering() {
    const auto& f = ResolvedFont();
    std::shared_ptr<Material> m = material();
    if (!m) {
        if (!instance_) {
            instance_ = std::make_shared<Material>("UI/Text");
            instance_->SetName("Text material (instance)");
        }
        m = instance_;
    }
    // Bound on every call, so a font set since the last call brings its own atlas.
    if (f) m->SetMainTexture(f->atlas());
    return m;
}

const std::shared_ptr<Material>& Text::drawMaterial() const {
    if (material()) return material();
    // Whoever asked for an instance may have changed it, so it is what this text shows.
    if (instance_) return instance_;
    if (const auto& f = ResolvedFont()) return f->sharedMaterial();
    // Null at this point; UISystem::Prepare then uses its default material.
    return material();
}

std::shared_ptr<Texture> Text::mainTexture() const {
    const auto& f = ResolvedFont();
    return f ? f->atlas() : nullptr;
}

Vector2 Text::preferredSize() {
    const auto& f = ResolvedFont();
    if (!f) return {0, 0};
    const float scale = float(fontSize) / Font::kBaseSize;
    const std::u32string chars = DecodeUtf8(text_);
    f->Prepare(chars);
    const auto lines = Layout(*f, chars, 0);
    float w = 0;
    for (auto& l : lines) w = std::max(w, l.width);
    const float lineHeight = (f->ascent() - f->descent() + f->lineGap()) * lineSpacing;
    // One span from ascent to descent plus a line height for each further line: three lines give
    // one span and two line heights. Empty text is still one line high.
    return {w * scale, (f->ascent() - f->descent() + lineHeight * float(lines.size() - 1)) * scale};
}

bool Text::InputsChanged() {
    const RectTransform* rt = rectTransform();
    const Inputs now{Common(),
                     ResolvedFont().get(),
                     fontSize,
                     alignment,
                     horizontalOverflow,
                     lineSpacing,
                     rt ? rt->CachedPixelsPerUnit() : 0.0f,
                     textSerial_};
    if (now == last_) return false;
    // Storing the inputs uses the change up: asked again with nothing altered, the method returns
    // false.
    last_ = now;
    return true;
}

void Text::Lay(Font& f, float maxWidth) {
    // Without wrapping the width is 0 whatever the font size, so resizing such a text reuses its
    // lines. laidSerial_ starts at 0 and textSerial_ at 1, so the first call has to lay the text
    // out.
    if (laidFont_ == &f && laidSerial_ == textSerial_ && laidWidth_ == maxWidth) return;
    const std::u32string chars = DecodeUtf8(text_);
    f.Prepare(chars);
    const auto lines = Layout(f, chars, maxWidth);
    glyphs_.clear();
    lines_.clear();
    for (const Line& line : lines) {
        const std::size_t n = line.chars.size();
        lines_.push_back({glyphs_.size(), n, line.width});
        for (std::size_t i = 0; i < n; ++i)
            glyphs_.push_back(
                {f.GetGlyph(line.chars[i]), i + 1 < n ? f.Kerning(line.chars[i], line.chars[i + 1]) : 0.0f});
    }
    laidFont_ = &f;
    laidSerial_ = textSerial_;
    laidWidth_ = maxWidth;
}

void Text::Populate(UIMesh& mesh) {
    const auto& f = ResolvedFont();
    RectTransform* rt = rectTransform();
    if (!f || !rt || text_.empty() || fontSize <= 0) return;
    Canvas* canvas = rt->canvas();
    const float pixelsPerUnit = canvas ? canvas->scaleFactor() : 1.0f;
    const UIRect r = rt->screenRect();
    const float scale = float(fontSize) * pixelsPerUnit / Font::kBaseSize;  // pixels per base pixel
    // The rectangle's width goes back to base pixels for Layout: at a scale of 2, 300 pixels allow
    // 150. A font size of zero, turned away above, would divide by zero here.
    const float maxWidth = horizontalOverflow == HorizontalWrapMode::Wrap ? r.width / scale : 0.0f;
    Lay(*f, maxWidth);

    const float lineHeight = (f->ascent() - f->descent() + f->lineGap()) * lineSpacing * scale;
    const float total = (f->ascent() - f->descent()) * scale + lineHeight * float(lines_.size() - 1);
    // Relies on TextAnchor listing rows of three from the upper left: MiddleRight is 5, so column
    // 2 and row 1.
    const int column = static_cast<int>(alignment) % 3, row = static_cast<int>(alignment) / 3;
    // y grows upwards. In the lower row the text starts `total` above the bottom edge, which puts
    // the last line's descent on that edge.
    const float top = row == 0 ? r.yMax() : row == 1 ? r.center().y + total * 0.5f : r.y + total;
    const Color c = drawColor();
    for (std::size_t li = 0; li < lines_.size(); ++li) {
        const LaidLine& line = lines_[li];
        const float width = line.width * scale;
        float pen = column == 0 ? r.x : column == 1 ? r.center().x - width * 0.5f : r.xMax() - width;
        const float baseline = top - f->ascent() * scale - lineHeight * float(li);
        for (std::size_t i = 0; i < line.count; ++i) {
            const LaidGlyph& lg = glyphs_[line.first + i];
            const Font::Glyph& g = lg.glyph;
            if (g.hasQuad) {
                const UIRect quad{pen + g.x0 * scale, baseline + g.y0 * scale, (g.x1 - g.x0) * scale,
                                  (g.y1 - g.y0) * scale};
                mesh.AddQuad(quad, g.uv, c);
            }
            pen += g.advance * scale;
            if (i + 1 < line.count) pen += lg.kerning * scale;
        }
    }
}

}  // namespace engine
