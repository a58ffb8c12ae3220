// Lua functions as C++ callbacks and C++ callbacks as Lua functions.
//
// A Lua function handed to the host becomes a std::function holding a FunctionRef: calling it runs
// the function in protected mode and turns a Lua error into lua::Error (message and traceback).
// Dropping the last copy queues the registry reference for release by the periodic tick, so a copy
// may die anywhere without touching the Lua state. A call after the environment has closed does
// nothing: the scripts that made the callback are gone (the game's scripts were rebooted), and an
// answer or a completion that comes for them afterwards has nobody to go to.
//
// Calls are made on the main thread, the one the script environment runs on; debug builds assert it.
// A callback may be tied to an owner object with OwnedBy: once the owner has been destroyed a call
// does nothing (no Lua runs, nothing is logged). That is the normal end of a callback whose object
// went away before the answer came (a panel closed while its request was out), so it is no error.
//
// A std::function handed to a script becomes a callable userdata (or, when it wraps a Lua function,
// that function itself).
#pragma once

#include <cassert>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <typeinfo>

#include <lua.hpp>

#include "engine/core/object.h"
#include "engine/lua/detail/state.h"
#include "engine/lua/error.h"
#include "engine/reflect/type_ref.h"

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
    // References the function at `idx` (of any thread of the environment). The calling thread is
    // the one calls must come from.
    FunctionRef(lua_State* L, int idx);
    // The function of `same`, refused once `owner` (held weakly) has been destroyed.
    FunctionRef(std::shared_ptr<const FunctionRef> same, const Object& owner);
    ~FunctionRef();
    FunctionRef(const FunctionRef&) = delete;
    FunctionRef& operator=(const FunctionRef&) = delete;

    // Where a call stands between Begin and Finish.
    struct Call {
        lua_State* L;
        detail::EnvState* s;
        int base;     // the stack top before Begin pushed anything
        bool nested;  // another host call is running: the handler was pushed below the function
    };

    // Pushes the function (and, for a nested call, the message handler below it) on the callback
    // thread, with room for `nargs` arguments; throws lua::Error when the environment is gone. Every
    // Begin that returns must be followed by Finish or Abandon.
    Call Begin(int nargs) const {
        detail::EnvState* s = *env_;
        if (!s) [[unlikely]]
            ThrowClosed();
        lua_State* L = s->hostL;
        if (s->hostDepth == 0 && nargs <= detail::kHostFastArgs) [[likely]] {
            // The outermost call: the handler is at index 1 and the room above it was reserved.
            ++s->hostDepth;
            lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
            return {L, s, 1, false};
        }
        // Each argument's push may use a few temporaries besides its own slot.
        if (!lua_checkstack(L, nargs + 4)) [[unlikely]]
            ThrowNoStack();
        const int base = lua_gettop(L);
        ++s->hostDepth;
        lua_pushcfunction(L, &detail::MessageHandler);
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
        return {L, s, base, true};
    }
    // Calls the function pushed by Begin with the `nargs` values pushed after it; throws lua::Error
    // carrying the Lua message and traceback when it fails.
    void Finish(const Call& c, int nargs) const {
        const int status = lua_pcall(c.L, nargs, 0, c.nested ? -nargs - 2 : 1);
        --c.s->hostDepth;
        if (status == LUA_OK) [[likely]] {
            if (c.nested) lua_settop(c.L, -2);
            return;
        }
        ThrowFailed(c.L, c.base);
    }
    // Takes back what Begin and the arguments pushed, when pushing an argument threw.
    static void Abandon(const Call& c) {
        --c.s->hostDepth;
        if (!detail::InLuaUnwind()) lua_settop(c.L, c.base);
    }
    // Pushes the function itself (for handing it back to a script).
    void PushFunction(lua_State* L) const;

    // Whether a call may run now: false once the owner or the environment is gone. Asserts the main
    // thread.
    bool Admits() const {
        assert(std::this_thread::get_id() == thread_ && "a script callback was called off the main thread");
        return *env_ && (!owner_ || *owner_);
    }

private:
    [[noreturn]] static void ThrowClosed();
    [[noreturn]] static void ThrowNoStack();
    // Reads the error object on top of the stack, restores the stack to `base` and throws.
    [[noreturn]] static void ThrowFailed(lua_State* L, int base);

    // What a call reads comes first.
    std::shared_ptr<detail::EnvState*> env_;
    std::shared_ptr<Object*> owner_;  // the owner's life cell; null for a callback without one
    int ref_ = LUA_NOREF;
    std::thread::id thread_;
    std::shared_ptr<const FunctionRef> same_;  // whose reference this one uses: it releases it
    std::shared_ptr<detail::ReleaseQueue> releases_;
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
        if (!fn->Admits()) [[unlikely]]
            return;
        constexpr int n = static_cast<int>(sizeof...(A));
        const FunctionRef::Call c = fn->Begin(n);
        lua_State* L = c.L;
        if constexpr ((... && detail::kPlainArg<std::remove_cv_t<std::remove_reference_t<A>>>)) {
            (Stack<std::remove_cv_t<std::remove_reference_t<A>>, void>::Push(L, args), ...);
        } else {
            try {
                (Stack<std::remove_cv_t<std::remove_reference_t<A>>, void>::Push(L, args), ...);
            } catch (...) {
                // A host object of an unregistered class, say: take back the handler, the function
                // and the arguments already pushed, so the caller's stack stays as it was. Lua's
                // own unwinding restores the stack itself.
                FunctionRef::Abandon(c);
                throw;
            }
        }
        fn->Finish(c, n);
    }
};

// `fn` tied to `owner` (held weakly): once the owner has been destroyed, calling the result does
// nothing. `fn` itself is left as it was. A callback made from a script function keeps its fast path
// and still comes back to scripts as that function; any other callback is wrapped. An empty callback or
// a null owner gives `fn` back unchanged.
template <class... A>
std::function<void(A...)> OwnedBy(std::function<void(A...)> fn, const Object* owner) {
    if (!fn || !owner) return fn;
    if (auto* lf = fn.template target<LuaFunction<A...>>())
        return LuaFunction<A...>{std::make_shared<const FunctionRef>(lf->fn, *owner)};
    return [inner = std::move(fn), alive = owner->LifeCell()](A... args) {
        if (*alive) inner(std::forward<A>(args)...);
    };
}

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
        (void)L;
        return (... &&
                Stack<std::remove_cv_t<std::remove_reference_t<A>>, void>::Is(L, static_cast<int>(I) + 2));
    }
    template <std::size_t... I>
    static void Run(lua_State* L, const Fn& fn, std::index_sequence<I...>) {
        (void)L;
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

// A callback with the identity of the script value it was made from (a function, or a callable host
// callback): the same value handed over twice has the same identity, so a listener added with it can be
// removed with it. The callback holds the value, so the identity stays its own while the callback lives.
template <class... A>
struct Stack<reflect::Identified<std::function<void(A...)>>, void> {
    using Fn = std::function<void(A...)>;
    static bool Is(lua_State* L, int i) { return Stack<Fn, void>::Is(L, i); }
    static reflect::Identified<Fn> Get(lua_State* L, int i) {
        const int t = lua_type(L, i);
        if (t != LUA_TFUNCTION && t != LUA_TUSERDATA) return {};
        return {LuaFunction<A...>{std::make_shared<const FunctionRef>(L, i)}, lua_topointer(L, i)};
    }
    static void Push(lua_State* L, const reflect::Identified<Fn>& v) { Stack<Fn, void>::Push(L, v.fn); }
};

}  // namespace engine::lua
