// A Lua loop of N runs of a body, compiled once and run many times, for the benchmarks that time script
// calls: the loop's own cost is the same on both sides of a comparison.
#pragma once

#include <stdexcept>
#include <string>

#include <lua.hpp>

namespace bench {

// `for i = 1, n do <body> end` as a function of n; returns its registry reference.
inline int CompileLoop(lua_State* L, const char* body) {
    const std::string code = std::string("local n = ...; for i = 1, n do ") + body + " end";
    if (luaL_loadstring(L, code.c_str()) != LUA_OK) throw std::runtime_error(lua_tostring(L, -1));
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

inline void RunLoop(lua_State* L, int ref, int n) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_pushinteger(L, n);
    if (lua_pcall(L, 1, 0, 0) != LUA_OK) throw std::runtime_error(lua_tostring(L, -1));
}

}  // namespace bench
