// The per-environment bookkeeping that the binding's C functions reach from any lua_State of the
// environment (through the state's extra space).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include <lua.hpp>

#include "engine/lua/detail/value_cache.h"

namespace engine::reflect {
struct TypeInfo;
}

namespace engine::lua::detail {

// Registry references dropped by C++ (callback copies going away, possibly on another thread); the
// periodic tick releases them on the main thread.
struct ReleaseQueue {
    std::mutex mu;
    std::vector<int> refs;
    bool open = true;  // false once the environment is closed

    void Push(int ref) {
        std::lock_guard lock(mu);
        if (open) refs.push_back(ref);
    }
};

// Stack slots kept free above the callback thread's handler: an outermost call with at most
// kHostFastArgs arguments needs the function, the arguments and a few temporaries of their pushes.
inline constexpr int kHostFastArgs = 8;
inline constexpr int kHostCallSlots = kHostFastArgs + 8;

struct EnvState {
    lua_State* L = nullptr;
    // The thread host code calls Lua callbacks on. Its stack holds only the message handler (index 1)
    // between calls, so an outermost call pushes neither the handler nor checks the stack; a call
    // made while another is running (a callback calling host code calling a callback) takes the
    // general path. Anchored in the registry for the environment's life.
    lua_State* hostL = nullptr;
    int hostDepth = 0;  // host calls into Lua in progress on hostL
    std::shared_ptr<ReleaseQueue> releases = std::make_shared<ReleaseQueue>();
    // Owned by Env; callbacks check it before they touch L.
    std::shared_ptr<EnvState*> alive;
    ValueCache cache;            // one script value per host object
    std::vector<int> metaRefs;   // per TypeInfo::index: instance metatable
    std::vector<int> classRefs;  // per TypeInfo::index: class table
    // Exactly registered classes by C++ type, for objects handed over as a base class.
    std::unordered_map<const std::type_info*, const reflect::TypeInfo*> dynamicTypes;
    std::vector<int> valueMeta;                         // per value kind
    std::unordered_map<std::string, int> callbackMeta;  // host callback metatables by signature
    std::uint64_t publishedGeneration = ~std::uint64_t{0};
    std::size_t publishedTypes = 0;
    std::size_t publishedEnums = 0;
    std::size_t publishedRecords = 0;
};

inline EnvState& StateOf(lua_State* L) {
    return **static_cast<EnvState**>(lua_getextraspace(L));
}

// True inside a catch block when the exception in flight is Lua's own error unwinding (the C++ build
// of Lua raises errors as exceptions); such exceptions must be rethrown, never converted.
bool InLuaUnwind();

}  // namespace engine::lua::detail
