// Lua functions as C++ callbacks and C++ callbacks as Lua functions.
//
// A Lua function handed to the host becomes a std::function holding a FunctionRef: calling it runs
// the function in protected mode and turns a Lua error into lua::Error (message and traceback).
// Dropping the last copy queues the registry reference for release by the periodic tick, so a copy
// may die anywhere without touching the Lua state. A call after the environment has closed throws.
//
// A std::function handed to a script becomes a callable userdata (or, when it wraps a Lua function,
// that function itself).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include <lua.hpp>

#include "engine/lua/detail/state.h"
#include "engine/lua/error.h"

namespace engine::lua {

template <class T, class>
struct Stack;

namespace detail {
// The message handler of every protected call the host makes: the error message with the traceback
// of the failing Lua stack. It is a plain C function, so pushing it costs no more than a number.
int MessageHandler(lua_State* L);
}  // namespace detail

class FunctionRef {
public:
    // References the function at `idx` (of any thread of the environment).
    FunctionRef(lua_State* L, int idx);
    ~FunctionRef();
    FunctionRef(const FunctionRef&) = delete;
    FunctionRef& operator=(const FunctionRef&) = delete;

    // Pushes the message handler and the function on the environment's main state, with room for
    // `nargs` arguments, and returns it; throws lua::Error when the environment is gone.
    lua_State* Begin(int nargs) const {
        detail::EnvState* s = *env_;
        if (!s) [[unlikely]]
            ThrowClosed();
        lua_State* L = s->L;
        // Each argument's push may use a few temporaries besides its own slot.
        if (!lua_checkstack(L, nargs + 4)) [[unlikely]]
            ThrowNoStack();
        lua_pushcfunction(L, &detail::MessageHandler);
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
        return L;
    }
    // Calls the function pushed by Begin with the `nargs` values pushed after it; throws lua::Error
    // carrying the Lua message and traceback when it fails. The handler sits at a fixed distance
    // below the arguments, so the call that succeeds costs one pop more than a bare lua_pcall.
    void Finish(lua_State* L, int nargs) const {
        if (lua_pcall(L, nargs, 0, -nargs - 2) == LUA_OK) [[likely]] {
            lua_settop(L, -2);
            return;
        }
        ThrowFailed(L);
    }
    // Pushes the function itself (for handing it back to a script).
    void PushFunction(lua_State* L) const;

private:
    [[noreturn]] static void ThrowClosed();
    [[noreturn]] static void ThrowNoStack();
    [[noreturn]] static void ThrowFailed(lua_State* L);

    std::shared_ptr<detail::EnvState*> env_;
    std::shared_ptr<detail::ReleaseQueue> releases_;
    int ref_ = LUA_NOREF;
};

namespace detail {
// Arguments whose push cannot throw a C++ exception (a Lua memory error unwinds on its own), so a
// call with only these needs no guard to restore the stack.
template <class T>
inline constexpr bool kPlainArg =
    std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_same_v<T, std::string> ||
    std::is_same_v<T, std::string_view> || std::is_same_v<T, const char*>;
}  // namespace detail

template <class... A>
struct LuaFunction {
    std::shared_ptr<const FunctionRef> fn;
    void operator()(A... args) const {
        constexpr int n = static_cast<int>(sizeof...(A));
        lua_State* L = fn->Begin(n);
        if constexpr ((... && detail::kPlainArg<std::remove_cv_t<std::remove_reference_t<A>>>)) {
            (Stack<std::remove_cv_t<std::remove_reference_t<A>>, void>::Push(L, args), ...);
        } else {
            const int top = lua_gettop(L);
            try {
                (Stack<std::remove_cv_t<std::remove_reference_t<A>>, void>::Push(L, args), ...);
            } catch (...) {
                // A host object of an unregistered class, say: take back the handler, the function
                // and the arguments already pushed, so the caller's stack stays as it was. Lua's
                // own unwinding restores the stack itself.
                if (!detail::InLuaUnwind()) lua_settop(L, top - 2);
                throw;
            }
        }
        fn->Finish(L, n);
    }
};

namespace detail {
// The message raised for a C++ exception caught at a binding boundary (prefix included).
std::string HostErrorMessage();
// The metatable for host callbacks of one signature (created on first use), pushed.
void PushCallbackMeta(lua_State* L, const char* signature, lua_CFunction call, lua_CFunction gc);
bool IsCallbackOf(lua_State* L, int idx, const char* signature);

template <class... A>
struct HostCallback {
    using Fn = std::function<void(A...)>;
    static const char* Signature() { return typeid(Fn).name(); }

    template <std::size_t... I>
    static bool Check(lua_State* L, std::index_sequence<I...>) {
        return (... &&
                Stack<std::remove_cv_t<std::remove_reference_t<A>>, void>::Is(L, static_cast<int>(I) + 2));
    }
    template <std::size_t... I>
    static void Run(lua_State* L, const Fn& fn, std::index_sequence<I...>) {
        fn(Stack<std::remove_cv_t<std::remove_reference_t<A>>, void>::Get(L, static_cast<int>(I) + 2)...);
    }

    static int Call(lua_State* L) {
        bool badArgs = false;
        bool failed = false;
        {
            std::string message;
            try {
                const Fn* fn = static_cast<const Fn*>(lua_touserdata(L, 1));
                if (!Check(L, std::index_sequence_for<A...>{}))
                    badArgs = true;
                else if (*fn)
                    Run(L, *fn, std::index_sequence_for<A...>{});
            } catch (...) {
                if (InLuaUnwind()) throw;
                message = HostErrorMessage();
                failed = true;
            }
            if (failed) lua_pushlstring(L, message.data(), message.size());
        }
        if (failed) return lua_error(L);
        if (badArgs) return luaL_error(L, "invalid arguments to callback!");
        return 0;
    }
    static int Gc(lua_State* L) {
        static_cast<Fn*>(lua_touserdata(L, 1))->~Fn();
        return 0;
    }
};
}  // namespace detail

template <class... A>
struct Stack<std::function<void(A...)>, void> {
    using Fn = std::function<void(A...)>;
    static bool Is(lua_State* L, int i) {
        const int t = lua_type(L, i);
        return t == LUA_TNIL || t == LUA_TNONE || t == LUA_TFUNCTION ||
               (t == LUA_TUSERDATA && detail::IsCallbackOf(L, i, detail::HostCallback<A...>::Signature()));
    }
    static Fn Get(lua_State* L, int i) {
        switch (lua_type(L, i)) {
            case LUA_TFUNCTION:
                return LuaFunction<A...>{std::make_shared<const FunctionRef>(L, i)};
            case LUA_TUSERDATA:
                return *static_cast<const Fn*>(lua_touserdata(L, i));
            default:
                return {};
        }
    }
    static void Push(lua_State* L, const Fn& fn) {
        if (!fn) {
            lua_pushnil(L);
        } else if (auto* lf = fn.template target<LuaFunction<A...>>()) {
            lf->fn->PushFunction(L);
        } else {
            void* p = lua_newuserdatauv(L, sizeof(Fn), 0);
            new (p) Fn(fn);
            detail::PushCallbackMeta(L, detail::HostCallback<A...>::Signature(),
                                     &detail::HostCallback<A...>::Call, &detail::HostCallback<A...>::Gc);
            lua_setmetatable(L, -2);
        }
    }
};

}  // namespace engine::lua
