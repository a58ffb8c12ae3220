// Font: glyphs rendered ahead on several threads are the glyphs GetGlyph renders, placed in the atlas
// in the order GetGlyph asks for them, whatever order they were rendered in.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/ui/font.h"
#include "tests/engine/ui/font_check.h"

using namespace engine;

namespace {

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::vector<std::uint8_t> FontBytes() {
    std::ifstream in(kFontPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Font, GlyphsRenderedAheadMatchGlyphsRenderedOnDemand) {
    ASSERT_TRUE(test::DefaultFontInstalled());
    const std::u32string used = U"Loading... Watch an advert";
    // What is prepared: the same text, another order with glyphs never used, and a single glyph.
    const std::u32string prepared[] = {used, U"zyx.tvrW LanoWgid ecaQ%", U"L"};
    auto lazy = Font::FromBytes(FontBytes());
    for (char32_t c : used) lazy->GetGlyph(c);
    for (const std::u32string& ahead : prepared) {
        SCOPED_TRACE(std::string(ahead.begin(), ahead.end()));
        auto font = Font::FromBytes(FontBytes());
        font->Prepare(ahead);
        font->Prepare(ahead);  // nothing left to render
        for (char32_t c : used) {
            const Font::Glyph& a = lazy->GetGlyph(c);
            const Font::Glyph& b = font->GetGlyph(c);
            EXPECT_EQ(a.hasQuad, b.hasQuad) << char(c);
            EXPECT_EQ(a.advance, b.advance) << char(c);
            EXPECT_EQ(a.x0, b.x0) << char(c);
            EXPECT_EQ(a.y1, b.y1) << char(c);
            EXPECT_EQ(a.uv.x, b.uv.x) << char(c);
            EXPECT_EQ(a.uv.y, b.uv.y) << char(c);
            EXPECT_EQ(a.uv.width, b.uv.width) << char(c);
        }
        EXPECT_TRUE(std::ranges::equal(lazy->atlas()->pixels(), font->atlas()->pixels()));
    }
}

}  // namespace
