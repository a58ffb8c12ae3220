// Host objects in Lua: a userdata holding a weak handle (the object's life cell) and the registered
// class it is seen as. There is one userdata per C++ object per environment, so equality and table
// keys behave; using a member of a dead object raises a Lua error.
#pragma once

#include <cstdint>
#include <memory>

#include <lua.hpp>

#include "engine/core/object.h"
#include "engine/reflect/registry.h"

namespace engine::lua {

struct ObjectBox {
    static constexpr std::uint64_t kMagic = 0x766f6b2d6f626a31ull;
    std::uint64_t magic = kMagic;
    std::uint64_t id = 0;  // the object's instance id, the key of the environment's cache
    const reflect::TypeInfo* type = nullptr;
    std::shared_ptr<Object*> cell;  // the weak handle
    std::unique_ptr<Object> owned;  // set when the script value owns the object (made by a constructor)
};

inline Object* Live(const ObjectBox* b) {
    return b && b->cell ? *b->cell : nullptr;
}

// The box at `idx`, or null when the value is not a host object.
ObjectBox* ToObjectBox(lua_State* L, int idx);

// The live object at `idx` when it is a `type` (or derived), else null. nil gives null too.
Object* ToObject(lua_State* L, int idx, const reflect::TypeInfo* type);

// Pushes the script value of `obj` (nil for null), seen as its most derived registered class, or as
// `staticType` when the dynamic type is not registered.
void PushObject(lua_State* L, Object* obj, const reflect::TypeInfo* staticType);
// Pushes a new object whose lifetime the script value owns.
void PushOwnedObject(lua_State* L, std::unique_ptr<Object> obj, const reflect::TypeInfo* staticType);

namespace detail {
// The generic C function behind a method (upvalue 1: its reflect::Member): tries the overloads in
// order and raises the fixed message when none accepts the arguments.
int MethodCall(lua_State* L);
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
