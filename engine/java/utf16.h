// UTF-8 <-> UTF-16 for strings that cross into Java. JNI's own UTF functions speak "modified UTF-8",
// which mangles characters outside the basic plane (emoji) into surrogate triples, so the bridge
// converts itself and hands Java UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace engine::java {

// Invalid or truncated sequences, overlong forms and encoded surrogates each become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
// A surrogate without its partner becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

}  // namespace engine::java
