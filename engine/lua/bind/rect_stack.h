// Rectangles of the engine's modules (the user interface's, the screen's, a camera's) cross to scripts
// as engine.Rect values. They are matched by shape, {x, y, width, height} of floats, so that this layer
// needs none of those modules; a binding that hands one out names its C++ type "Rect" for the reference
// (NameRect).
#pragma once

#include <concepts>

#include "engine/lua/stack.h"
#include "engine/reflect/registry.h"

namespace engine::lua {

template <class T>
concept RectShape = requires(T r) {
    { r.x } -> std::same_as<float&>;
    { r.y } -> std::same_as<float&>;
    { r.width } -> std::same_as<float&>;
    { r.height } -> std::same_as<float&>;
};

template <RectShape T>
struct Stack<T> {
    static bool Is(lua_State* L, int i) { return ToValue(L, i, ValueKind::Rect) != nullptr; }
    static T Get(lua_State* L, int i) {
        const float* d = ToValue(L, i, ValueKind::Rect);
        T r{};
        r.x = d[0], r.y = d[1], r.width = d[2], r.height = d[3];
        return r;
    }
    static void Push(lua_State* L, const T& r) {
        float* d = PushValue(L, ValueKind::Rect);
        d[0] = r.x, d[1] = r.y, d[2] = r.width, d[3] = r.height;
    }
};

template <RectShape T>
void NameRect() {
    reflect::Registry::Global().NameType<T>("Rect");
}

}  // namespace engine::lua
