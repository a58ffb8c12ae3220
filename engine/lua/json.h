// The built-in module "rapidjson": JSON encoding and decoding for scripts, on RapidJSON.
#pragma once

struct lua_State;

namespace engine::lua {

// Nesting deeper than this is refused by decode (nil, message) and by encode (an error).
inline constexpr int kJsonMaxDepth = 128;

// The module's opener, for Env::AddBuiltin("rapidjson", &OpenRapidJson).
int OpenRapidJson(lua_State* L);

}  // namespace engine::lua
