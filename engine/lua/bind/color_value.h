// A colour returned by a binding function reaches scripts as engine.Color: a bare 4-vector result would
// arrive as engine.Vector4. As a parameter it takes either, as every colour member does.
#pragma once

#include "engine/core/math.h"
#include "engine/lua/stack.h"
#include "engine/reflect/registry.h"

namespace engine::lua {

struct ColorValue {
    Vector4 rgba{0, 0, 0, 1};
};

template <>
struct Stack<ColorValue> {
    static bool Is(lua_State* L, int i) { return Stack<Vector4>::Is(L, i); }
    static ColorValue Get(lua_State* L, int i) { return {Stack<Vector4>::Get(L, i)}; }
    static void Push(lua_State* L, const ColorValue& c) { PushColor(L, c.rgba); }
};

// The reference calls it "Color"; call once in a registration that uses it.
inline void NameColorValue() {
    reflect::Registry::Global().NameType<ColorValue>("Color");
}

}  // namespace engine::lua
