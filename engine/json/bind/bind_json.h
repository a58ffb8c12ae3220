// The built-in script module "rapidjson": JSON encoding and decoding for scripts, on engine/json's
// reader and writer, so scripts read JSON by the same rules as every file of the engine.
#pragma once

struct lua_State;

namespace engine::lua {

// Nesting deeper than this is refused by decode (nil, message) and by encode (an error).
inline constexpr int kJsonMaxDepth = 128;

// The module's opener, for Env::AddBuiltin("rapidjson", &OpenRapidJson).
int OpenRapidJson(lua_State* L);

}  // namespace engine::lua
