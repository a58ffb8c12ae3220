#include "engine/lua/function.h"

#include <cstring>
#include <string>

namespace engine::lua {

FunctionRef::FunctionRef(lua_State* L, int idx) {
    detail::EnvState& s = detail::StateOf(L);
    env_ = s.alive;
    releases_ = s.releases;
    lua_pushvalue(L, idx);
    // The reference lives in the shared registry, so any thread of the environment may create it.
    ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
}

FunctionRef::~FunctionRef() {
    if (ref_ != LUA_NOREF && ref_ != LUA_REFNIL) releases_->Push(ref_);
}

lua_State* FunctionRef::Begin() const {
    detail::EnvState* s = *env_;
    if (!s) throw Error("the Lua environment of this callback has been closed");
    lua_State* L = s->L;
    luaL_checkstack(L, 3, nullptr);
    lua_rawgeti(L, LUA_REGISTRYINDEX, s->tracebackRef);
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
    return L;
}

void FunctionRef::Finish(lua_State* L, int nargs) const {
    const int handler = lua_gettop(L) - nargs - 1;
    if (lua_pcall(L, nargs, 0, handler) == LUA_OK) {
        lua_pop(L, 1);
        return;
    }
    std::size_t n = 0;
    const char* text = lua_tolstring(L, -1, &n);
    std::string all = text ? std::string(text, n) : std::string("(error object is not a string)");
    lua_pop(L, 2);
    static constexpr const char kMarker[] = "\nstack traceback:";
    const auto at = all.find(kMarker);
    if (at == std::string::npos) throw Error(all);
    throw Error(all.substr(0, at), all.substr(at + 1));
}

void FunctionRef::PushFunction(lua_State* L) const {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
}

namespace detail {

void PushCallbackMeta(lua_State* L, const char* signature, lua_CFunction call, lua_CFunction gc) {
    EnvState& s = StateOf(L);
    auto it = s.callbackMeta.find(signature);
    if (it != s.callbackMeta.end()) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, it->second);
        return;
    }
    lua_createtable(L, 0, 4);
    lua_pushcfunction(L, call);
    lua_setfield(L, -2, "__call");
    lua_pushcfunction(L, gc);
    lua_setfield(L, -2, "__gc");
    lua_pushliteral(L, "callback");
    lua_setfield(L, -2, "__name");
    lua_pushliteral(L, "callback");
    lua_setfield(L, -2, "__metatable");
    lua_pushvalue(L, -1);
    s.callbackMeta.emplace(signature, luaL_ref(L, LUA_REGISTRYINDEX));
}

bool IsCallbackOf(lua_State* L, int idx, const char* signature) {
    EnvState& s = StateOf(L);
    auto it = s.callbackMeta.find(signature);
    if (it == s.callbackMeta.end() || !lua_getmetatable(L, idx)) return false;
    lua_rawgeti(L, LUA_REGISTRYINDEX, it->second);
    const bool same = lua_rawequal(L, -1, -2);
    lua_pop(L, 2);
    return same;
}

}  // namespace detail
}  // namespace engine::lua
