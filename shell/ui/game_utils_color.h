// Colours written the way web pages write them, for the scripts: "#RGB", "#RGBA", "#RRGGBB",
// "#RRGGBBAA" (hexadecimal digits in either case) and the common HTML colour names of docs/presentation.md
// (case does not matter). Components are 0 to 1; forms without alpha are opaque.
#pragma once

#include <optional>
#include <string_view>

#include "engine/render/color.h"

// The colour `text` writes, or nothing when it writes none; nothing else may surround it, not even spaces.
std::optional<engine::Color> ParseHtmlColor(std::string_view text);

namespace GameUtils {

// ParseHtmlColor without its verdict: text that is no colour gives (0, 0, 0, 0).
engine::Color TryParseHtmlString(std::string_view htmlString);

}  // namespace GameUtils
