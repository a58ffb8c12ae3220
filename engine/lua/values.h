// Value types: vectors, colours, quaternions, rays, bounds and rectangles cross between C++ and Lua by copy,
// as small userdata with no host object behind them. They live under the global table `engine`
// (engine.Vector3, engine.Color, ...).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <lua.hpp>

namespace engine::reflect {
class Registry;
}

namespace engine::lua {

enum class ValueKind : std::uint32_t {
    Vector2,
    Vector3,
    Vector4,
    Color,
    Quaternion,
    Ray,
    Ray2D,
    Bounds,
    Rect,
    Count
};

struct ValueBox {
    static constexpr std::uint32_t kMagic = 0x766f6b76u;
    std::uint32_t magic = kMagic;
    ValueKind kind = ValueKind::Vector3;
    float v[6] = {};
};

// The components of the value at `idx` when it is of kind `k`, else null.
float* ToValue(lua_State* L, int idx, ValueKind k);
ValueBox* ToValueBox(lua_State* L, int idx);
// Pushes a new value of kind `k` and returns its components to fill.
float* PushValue(lua_State* L, ValueKind k);

// Installs the value types' metatables and class tables (called by Env).
void OpenValueTypes(lua_State* L);

// What scripts can reach on a value type: its component letters (fields), its computed or compound
// parts (properties, and whether each can be assigned), methods on values, functions on the type's
// table (statics) and named constants. Taken from the tables the binding installs.
struct ValueSurface {
    std::string name;  // "Vector3"
    std::vector<std::string> fields;
    std::vector<std::pair<std::string, bool>> properties;
    std::vector<std::string> methods, statics, constants;
};
ValueSurface SurfaceOf(ValueKind k);

// Describes the value types in `r` (once) for generated references; their script side stays the
// hand-written code of values.cpp, and a test holds the two together.
void DescribeValueTypes(reflect::Registry& r);

}  // namespace engine::lua
