// Shader property ids: every property name (and keyword-free uniform name) maps to one small
// integer for the whole run, so materials and the draw loop compare ints instead of strings.
#pragma once

#include <string>
#include <string_view>

namespace engine {

// The id of `name`; the same name gives the same id for the rest of the process. Ids start at 1,
// so 0 never names a property.
int PropertyToID(std::string_view name);
// The name behind an id, or an empty string for an id never handed out.
const std::string& PropertyName(int id);

}  // namespace engine
