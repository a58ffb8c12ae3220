// Definitions of Env's typed global lookups, for signatures and types beyond the built-in ones.
#pragma once

#include "engine/lua/env.h"
#include "engine/lua/stack.h"

namespace engine::lua {

template <class Sig>
std::function<Sig> Env::GetFunction(const std::string& name) {
    lua_State* L = L_;
    Publish();
    lua_getglobal(L, name.c_str());
    using S = Stack<std::function<Sig>>;
    // For void signatures nil passes this check too, so a global that was never set yields an
    // empty callback instead of an error.
    if (!S::Is(L, -1)) {
        lua_pop(L, 1);
        throw Error("global '" + name + "' is not a function");
    }
    std::function<Sig> fn = S::Get(L, -1);
    // The callback holds its own registry reference by now, so the stack copy can go.
    lua_pop(L, 1);
    return fn;
}

template <class T>
T Env::GetGlobal(const std::string& name) {
    lua_State* L = L_;
    lua_getglobal(L, name.c_str());
    if (!StackOf<T>::Is(L, -1)) {
        // The type name is read before the pop, while the value is still at the top.
        const std::string type = luaL_typename(L, -1);
        lua_pop(L, 1);
        throw Error("global '" + name + "' cannot be read as the requested type (it is " + type + ")");
    }
    T v = StackOf<T>::Get(L, -1);
    lua_pop(L, 1);
    return v;
}

}  // namespace engine::lua
