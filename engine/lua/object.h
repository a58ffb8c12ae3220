// Host objects in Lua: a userdata holding a weak handle (the object's life cell) and the registered
// class it is seen as. There is one userdata per C++ object per environment, so equality and table
// keys behave; using a member of a dead object raises a Lua error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <type_traits>
#include <typeindex>
#include <utility>

#include <lua.hpp>

#include "engine/core/object.h"
#include "engine/reflect/registry.h"

namespace engine::lua {

// Whether the script value owns its object (one made by a constructor), and where that lives: on the
// heap, or in the value's own storage, right after the box. It stays when the value is released (its
// cell emptied), so that a released value is still known for what it is.
enum class Owner : std::uint8_t { None, Heap, InPlace };

struct ObjectBox {
    static constexpr std::uint32_t kMagic = 0x766f6b31u;
    std::uint32_t magic = kMagic;
    std::uint32_t slot = 0;    // in the environment's cache; 0 once the value has left it
    std::uint32_t serial = 0;  // of the environment's tracking entry for this value; 0 when untracked
    Owner owner = Owner::None;
    const reflect::TypeInfo* type = nullptr;
    std::shared_ptr<Object*> cell;  // the weak handle
    std::shared_ptr<Object> share;  // an asset's share, when it was handed over as an asset
};

inline Object* Live(const ObjectBox* b) {
    return b && b->cell ? *b->cell : nullptr;
}

// The box at `idx`, or null when the value is not a host object.
ObjectBox* ToObjectBox(lua_State* L, int idx);

// The live object at `idx` when it is a `type` (or derived), else null. nil gives null too.
Object* ToObject(lua_State* L, int idx, const reflect::TypeInfo* type);

// __gc, __close and the tick's pruning of dead objects share this path: the value leaves the cache
// (`collected`: the collector has taken it out of the cache's table), its handle goes, and with it an
// object the script owned. The box stays a valid value that reads as destroyed.
void ReleaseBox(lua_State* L, ObjectBox* b, bool collected);

// Pushes the script value of `obj` (nil for null), seen as its most derived registered class, or as
// `staticType` when the dynamic type is not registered.
void PushObject(lua_State* L, Object* obj, const reflect::TypeInfo* staticType);
// Pushes a new object whose lifetime the script value owns.
void PushOwnedObject(lua_State* L, std::unique_ptr<Object> obj, const reflect::TypeInfo* staticType);
// Pushes the value of an asset; the value keeps a share of it, so that it can be handed back.
void PushAsset(lua_State* L, std::shared_ptr<Object> asset, const reflect::TypeInfo* staticType);

// A record as a table of its fields; and a table's fields into a record (false when one does not
// convert, or the value is no table).
void PushRecord(lua_State* L, std::type_index type, const void* record);
bool ReadRecord(lua_State* L, int idx, std::type_index type, void* record);

namespace detail {
// Pushes a script value of `size` bytes that starts with an empty box and owns nothing yet. `roomy`:
// the caller is the C function Lua called, whose stack has LUA_MINSTACK free slots for this.
ObjectBox* PushBox(lua_State* L, std::size_t size, bool roomy = false);
// Makes the value that PushBox pushed (still on top) the owner of `obj`, built in its storage. `meta`:
// the stack index of the class's instance metatable, or 0 to look it up.
void AdoptInPlace(lua_State* L, ObjectBox* box, Object* obj, const reflect::TypeInfo* type, int meta);

// Where an object of `Align` goes after the box: Lua aligns a userdata's block only for its largest
// basic type, so a larger alignment needs room to move up to.
inline constexpr std::size_t kLuaAlign = 8;
constexpr std::size_t RoundUp(std::size_t n, std::size_t to) {
    return (n + to - 1) / to * to;
}
template <std::size_t Align>
inline constexpr std::size_t kRoomOffset = RoundUp(sizeof(ObjectBox), Align);
template <std::size_t Align>
inline constexpr std::size_t kRoomSlack = Align > kLuaAlign ? Align - kLuaAlign : 0;

template <class T, class... A>
void BuildInPlace(lua_State* L, int meta, bool roomy, A&&... args) {
    static_assert(std::is_base_of_v<Object, T>);
    constexpr std::size_t offset = kRoomOffset<alignof(T)>;
    ObjectBox* box = PushBox(L, offset + kRoomSlack<alignof(T)> + sizeof(T), roomy);
    std::uintptr_t at = reinterpret_cast<std::uintptr_t>(box) + offset;
    if constexpr (alignof(T) > kLuaAlign) at = RoundUp(at, alignof(T));
    T* obj = new (reinterpret_cast<void*>(at)) T(std::forward<A>(args)...);
    AdoptInPlace(L, box, obj, reflect::TypeOf<T>(), meta);
}
}  // namespace detail

// Pushes a new T built from `args` in the storage of its script value, which owns it: one allocation
// for both (and the object's own), as a hand-written binding would make. If T's constructor throws,
// the value pushed is an empty userdata that the collector frees.
template <class T, class... A>
void PushNewObject(lua_State* L, A&&... args) {
    detail::BuildInPlace<T>(L, 0, false, std::forward<A>(args)...);
}

namespace detail {
// Inside a catch block: keeps the exception in flight in `out`. Out of line, so that the fast path of
// the functions catching needs no registers for it.
[[gnu::noinline]] inline void CaptureHostError(std::exception_ptr& out) {
    out = std::current_exception();
}
// Pushes the message of the C++ exception `e` thrown by a host call ("host error: " and its text).
void PushHostError(lua_State* L, std::exception_ptr e);
// Raises the Lua error for it (after the caller's C++ locals are gone: `e` is the last of them).
int RaiseHostError(lua_State* L, std::exception_ptr e);

// The generic C function behind a method (upvalue 1: its reflect::Member): tries the overloads in
// order and raises the fixed message when none accepts the arguments.
int MethodCall(lua_State* L);
// The generic __call of a class table (argument 1; upvalue 2: its reflect::TypeInfo, 3: the instance
// metatable of a class with constructors): tries the constructors in order, the same way.
int ConstructCall(lua_State* L);
}  // namespace detail

// Makes sure every registered class and enumeration has its (lazy) table in the environment.
void PublishRegistry(lua_State* L);

// The class table of `type` (members installed), pushed on the stack.
void PushClassTable(lua_State* L, const reflect::TypeInfo* type);

// Pushes `v` for a member or parameter whose C++ type the generic path does not know.
void PushReflectValue(lua_State* L, const reflect::Value& v);
// The Lua value at `idx` as a reflect::Value (best effort).
reflect::Value ToReflectValue(lua_State* L, int idx);

}  // namespace engine::lua
