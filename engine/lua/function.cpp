/*
 * Holds Lua functions for C++ through registry references, and supplies the error handling and
 * metatables shared by callbacks in both directions. A FunctionRef takes its reference once, lends
 * it to owner-tied refs, and queues it for release at the end. Failed calls go through
 * MessageHandler, which joins message and traceback into one string that ThrowFailed later splits
 * again.
 */
#include "engine/lua/function.h"

#include <cstring>
#include <string>

namespace engine::lua {

FunctionRef::FunctionRef(lua_State* L, int idx) : thread_(std::this_thread::get_id()) {
    detail::EnvState& s = detail::StateOf(L);
    env_ = s.alive;
    releases_ = s.releases;
    lua_pushvalue(L, idx);
    // The reference lives in the shared registry, so any thread of the environment may create it.
    ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
}

FunctionRef::FunctionRef(std::shared_ptr<const FunctionRef> same, const Object& owner)
    : env_(same->env_),
      owner_(owner.LifeCell()),
      ref_(same->ref_),
      thread_(same->thread_),
      releases_(same->releases_) {
    // Moved only here, because the initializers above still read through it.
    same_ = std::move(same);
}

FunctionRef::~FunctionRef() {
    // A ref with same_ set only borrows the number; queueing it here too would release it twice.
    if (!same_ && ref_ != LUA_NOREF && ref_ != LUA_REFNIL) releases_->Push(ref_);
}

void FunctionRef::ThrowClosed() {
    throw Error("the Lua environment of this callback has been closed");
}

void FunctionRef::ThrowNoStack() {
    throw Error("no Lua stack space left to call a callback");
}

void FunctionRef::ThrowFailed(lua_State* L, int base) {
    std::size_t n = 0;
    const char* text = lua_tolstring(L, -1, &n);
    std::string all = text ? std::string(text, n) : std::string("(error object is not a string)");
    // The text has been copied by now, since popping the error object lets Lua collect its string.
    lua_settop(L, base);
    static constexpr const char kMarker[] = "\nstack traceback:";
    const auto at = all.find(kMarker);
    if (at == std::string::npos) throw Error(all);
    // "boom\nstack traceback:\n..." splits into "boom" and "stack traceback:\n...", the +1
    // dropping the newline between them.
    throw Error(all.substr(0, at), all.substr(at + 1));
}

void FunctionRef::PushFunction(lua_State* L) const {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
}

namespace detail {

int MessageHandler(lua_State* L) {
    const char* msg = lua_tostring(L, 1);
    if (!msg) msg = luaL_tolstring(L, 1, nullptr);
    // Level 1 leaves this handler out of the traceback.
    luaL_traceback(L, L, msg, 1);
    return 1;
}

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
    // luaL_ref pops one copy, and the other stays as the result.
    lua_pushvalue(L, -1);
    s.callbackMeta.emplace(signature, luaL_ref(L, LUA_REGISTRYINDEX));
}

bool IsCallbackOf(lua_State* L, int idx, const char* signature) {
    EnvState& s = StateOf(L);
    auto it = s.callbackMeta.find(signature);
    // lua_getmetatable pushes nothing when there is no metatable, so this return leaves the stack
    // balanced.
    if (it == s.callbackMeta.end() || !lua_getmetatable(L, idx)) return false;
    lua_rawgeti(L, LUA_REGISTRYINDEX, it->second);
    const bool same = lua_rawequal(L, -1, -2);
    lua_pop(L, 2);
    return same;
}

}  // namespace detail
}  // namespace engine::lua
