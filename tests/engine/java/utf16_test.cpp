/*
 * Converts text between UTF-8 and UTF-16 in both directions and compares exact code units and
 * bytes. Valid text must survive the round trip, and malformed input must turn into U+FFFD instead
 * of failing.
 */
#include "engine/java/utf16.h"

#include <gtest/gtest.h>

namespace {

using engine::java::Utf16ToUtf8;
using engine::java::Utf8ToUtf16;

TEST(Utf16, RoundTripsTextOutsideTheBasicPlaneAndNul) {
    // The cases modified UTF-8 gets wrong: an emoji (a surrogate pair in UTF-16) and an embedded NUL.
    const std::string text = std::string("a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80") + '\0' + "z";
    std::u16string u = Utf8ToUtf16(text);
    // Twelve bytes become seven units. U+1F600 less 0x10000 is 0xF600, whose upper ten bits 0x3D
    // give 0xD83D and lower ten bits 0x200 give 0xDE00.
    EXPECT_EQ(u, (std::u16string{u'a', u'\u00E9', u'\u4E2D', 0xD83D, 0xDE00, u'\0', u'z'}));
    EXPECT_EQ(Utf16ToUtf8(u), text);
}

TEST(Utf16, BadUtf8BecomesOneReplacementPerFault) {
    struct Case {
        const char* name;
        std::string in;
        std::u16string out;
    } cases[] = {
        {"stray continuation", "a\x80z", u"a\uFFFDz"},     {"truncated at end", "a\xE4\xB8", u"a\uFFFD"},
        {"cut by an ASCII byte", "\xE4\xB8z", u"\uFFFDz"}, {"overlong slash", "\xC0\xAF", u"\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD"},  {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD"},
        {"invalid lead byte", "\xFF", u"\uFFFD"},
    };
    // A whole bad sequence costs one U+FFFD, and the byte that cuts it short is kept, as the z
    // after E4 B8 shows.
    for (auto& c : cases) EXPECT_EQ(Utf8ToUtf16(c.in), c.out) << c.name;
}

TEST(Utf16, LoneSurrogatesBecomeReplacement) {
    // The expected literal is split because b is a hex digit and would otherwise be read as part
    // of the \xBD escape.
    EXPECT_EQ(Utf16ToUtf8(std::u16string{u'a', 0xD83D, u'b'}),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(Utf16ToUtf8(std::u16string{0xDE00}), "\xEF\xBF\xBD");
    EXPECT_EQ(Utf16ToUtf8(std::u16string{0xD83D}), "\xEF\xBF\xBD");
}

}  // namespace
