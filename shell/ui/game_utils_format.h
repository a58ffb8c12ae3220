// GameUtils.StringFormat: composite formatting for the scripts. Items {index[,alignment][:format]} in
// `format` are replaced by the matching argument written in that format, padded to the alignment's
// width (to the left when it is positive, to the right when negative); "{{" and "}}" stand for braces.
// docs/presentation.md lists the accepted forms.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "engine/reflect/value.h"

namespace GameUtils {

// Numbers take the formats of number_format.h (D and X only for whole numbers); strings, booleans
// ("True", "False"), objects (their name) and nil ("") ignore the format; vectors write each component
// in it ("F2" when none is given) as "(x, y, z)". Throws std::invalid_argument, with the offset in
// `format` and what is wrong, for a malformed item, a lone brace, an index past the arguments and a
// number format that does not apply.
std::string StringFormat(std::string_view format, std::span<const engine::reflect::Value> objs);

}  // namespace GameUtils
