/*
 * Turns web colour text into an engine colour. ParseHtmlColor picks the path by the first
 * character: "#" leads to ParseHex, anything else to a linear search of the name table. Both paths
 * end in FromBytes, which scales byte components to 0 to 1. TryParseHtmlString wraps the result
 * for callers that cannot take an empty optional.
 */
#include "shell/ui/game_utils_color.h"

#include <array>
#include <cstdint>
#include <utility>

namespace {

// The list docs/presentation.md gives, as 0xRRGGBB.
constexpr std::array<std::pair<std::string_view, std::uint32_t>, 24> kNamed{{
    {"aqua", 0x00FFFF},    {"black", 0x000000},    {"blue", 0x0000FF},      {"brown", 0xA52A2A},
    {"cyan", 0x00FFFF},    {"darkblue", 0x00008B}, {"fuchsia", 0xFF00FF},   {"gray", 0x808080},
    {"green", 0x008000},   {"grey", 0x808080},     {"lightblue", 0xADD8E6}, {"lime", 0x00FF00},
    {"magenta", 0xFF00FF}, {"maroon", 0x800000},   {"navy", 0x000080},      {"olive", 0x808000},
    {"orange", 0xFFA500},  {"pink", 0xFFC0CB},     {"purple", 0x800080},    {"red", 0xFF0000},
    {"silver", 0xC0C0C0},  {"teal", 0x008080},     {"white", 0xFFFFFF},     {"yellow", 0xFFFF00},
}};

// Gives 0 to 15, or -1 for a character that is no hexadecimal digit.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only `a` is lowered, so `b` must be in lower case already, as the names in kNamed are; a new
// name with a capital would never match.
bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != b[i]) return false;
    return true;
}

// Expects each component in 0 to 255; 128, for example, becomes about 0.502.
engine::Color FromBytes(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    return engine::Color(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

std::optional<engine::Color> ParseHex(std::string_view digits) {
    const std::size_t n = digits.size();
    if (n != 3 && n != 4 && n != 6 && n != 8) return std::nullopt;
    // Alpha starts at 255 and keeps it for 3 or 6 digits, since the loop below then fills just the
    // first three parts.
    std::uint32_t parts[4] = {0, 0, 0, 255};
    const std::size_t width = n <= 4 ? 1 : 2;
    for (std::size_t i = 0; i < n / width; ++i) {
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < width; ++k) {
            const int d = HexDigit(digits[i * width + k]);
            if (d < 0) return std::nullopt;
            // Two digits build a byte from the left: "A5" gives 10, then 10 * 16 + 5 = 165.
            v = v * 16 + static_cast<std::uint32_t>(d);
        }
        parts[i] = width == 1 ? v * 17 : v;  // "#F00" is "#FF0000"
    }
    return FromBytes(parts[0], parts[1], parts[2], parts[3]);
}

}  // namespace

std::optional<engine::Color> ParseHtmlColor(std::string_view text) {
    // Text that starts with "#" never falls back to the names when its digits are wrong.
    if (!text.empty() && text.front() == '#') return ParseHex(text.substr(1));
    // The packed value is split by shifts: orange, 0xFFA500, gives 255, 165 and 0.
    for (const auto& [name, rgb] : kNamed)
        if (SameLetters(text, name)) return FromBytes(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF, 255);
    return std::nullopt;
}

engine::Color GameUtils::TryParseHtmlString(std::string_view htmlString) {
    return ParseHtmlColor(htmlString).value_or(engine::colors::kClear);
}
