// Env: one Lua 5.4 environment with the standard libraries, the binding of the registered host
// classes, the value types, a built-in module registry and custom module searchers. This header
// does not expose the Lua C API, so host code can drive scripts without it.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/transform.h"
#include "engine/lua/error.h"
#include "engine/reflect/any.h"

struct lua_State;

namespace engine {
class GameObject;
class Object;
}  // namespace engine

namespace engine::lua {

namespace detail {
struct EnvState;
}

class Env {
public:
    // A module's source text, or nothing when the searcher does not have it.
    using Searcher = std::function<std::optional<std::string>(const std::string& name)>;
    using Opener = int (*)(lua_State*);

    Env();
    ~Env();
    Env(const Env&) = delete;
    Env& operator=(const Env&) = delete;

    lua_State* state() const { return L_; }

    // `require name` gets the module from `open` without asking any searcher.
    void AddBuiltin(const std::string& name, Opener open);
    // Adds a searcher after the built-in modules and the searchers added before. A module found is
    // compiled as text under the chunk name "@name"; an exception thrown by the searcher fails the
    // `require` with its message.
    void AddSearcher(Searcher searcher);

    // Runs `text` as one chunk named `chunkName`; throws lua::Error carrying the Lua message when it
    // does not compile or its run fails.
    void DoString(std::string_view text, const std::string& chunkName);

    // The current call stack, from the debug library's traceback; throws lua::Error when the debug
    // library is not reachable.
    std::string Traceback();

    // The periodic tick: releases the references that C++ has dropped, runs a bounded incremental
    // collection step and checks a slice of the host objects scripts hold. Cheap enough per frame.
    void Tick();

    // Makes the classes and enumerations registered since the last call reachable from scripts.
    void Publish();

    // Asks the script running now, if one is (a chunk or a callback of this environment), to stop:
    // its next instruction check raises the Lua error "interrupted", as if it had called error().
    // The check is armed only while the request is pending, so scripts pay nothing otherwise. Safe
    // from a signal handler on the thread that runs the scripts; one request is pending in the
    // process at a time, the latest. ClearInterrupt drops a pending one.
    void RequestInterrupt() noexcept;
    void ClearInterrupt() noexcept;

    // The global `name` as a callback of signature Sig: an empty callback when the global is nil,
    // lua::Error when it holds something that is not callable. The common signatures are built into
    // the library; others need engine/lua/globals.h.
    template <class Sig>
    std::function<Sig> GetFunction(const std::string& name);
    // The global converted to T; lua::Error when it does not convert.
    template <class T>
    T GetGlobal(const std::string& name);

    // Registry references waiting for the next tick (for tests and diagnostics).
    std::size_t PendingReleases() const;
    // Host objects the environment currently tracks.
    std::size_t TrackedObjects() const;
    // The top of the thread callbacks run on: 1 (its message handler) whenever no call is running.
    int CallbackStackTop() const;

private:
    std::unique_ptr<detail::EnvState> state_;
    std::shared_ptr<detail::EnvState*> alive_;
    lua_State* L_ = nullptr;
    int chunks_ = 0;  // DoString calls in progress
};

// One signature a line: the formatter does not settle on a layout of these.
// clang-format off
#define VOK_LUA_ENV_FUNCTIONS(X)                          \
    X(void())                                             \
    X(void(float))                                        \
    X(void(bool))                                         \
    X(void(int))                                          \
    X(void(engine::Vector3))                              \
    X(void(const std::string&))                           \
    X(void(engine::GameObject*))                          \
    X(void(engine::GameObject*, engine::GameObject*))     \
    X(void(const std::string&, float))                    \
    X(void(engine::Object*))                              \
    X(void(const engine::reflect::Any&))
// clang-format on
#define VOK_LUA_EXTERN_FUNCTION(Sig) \
    extern template std::function<Sig> Env::GetFunction<Sig>(const std::string&);
VOK_LUA_ENV_FUNCTIONS(VOK_LUA_EXTERN_FUNCTION)
#undef VOK_LUA_EXTERN_FUNCTION

// clang-format off
#define VOK_LUA_ENV_GLOBALS(X) \
    X(bool)                    \
    X(int)                     \
    X(long long)               \
    X(float)                   \
    X(double)                  \
    X(std::string)             \
    X(engine::Vector2)         \
    X(engine::Vector3)         \
    X(engine::Object*)
// clang-format on
#define VOK_LUA_EXTERN_GLOBAL(T) extern template T Env::GetGlobal<T>(const std::string&);
VOK_LUA_ENV_GLOBALS(VOK_LUA_EXTERN_GLOBAL)
#undef VOK_LUA_EXTERN_GLOBAL

}  // namespace engine::lua
