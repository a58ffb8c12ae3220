// The script API as definitions for the Lua language server (a `---@meta` file of `---@class`,
// `---@field`, `---@param`, `---@return` and `---@overload` annotations), so that an editor completes and
// checks every published name. Made from the registry alone, like the other forms of the reference.
#pragma once

#include <ostream>

namespace engine::reflect {
class Registry;
}

namespace apidump {

void WriteLuaDefinitions(const engine::reflect::Registry& registry, std::ostream& out);

}  // namespace apidump
