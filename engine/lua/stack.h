// Conversion of C++ values to and from the Lua stack, one Stack<T> per C++ type:
//   Is(L, i)   the value at i is acceptable as a T (strict: a number is not a string);
//   Get(L, i)  the value as a T (only after Is);
//   Push(L, v) pushes v.
// Host objects go by weak handle, value types by copy, callbacks as Lua functions.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <lua.hpp>

#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/lua/object.h"
#include "engine/lua/values.h"
#include "engine/reflect/registry.h"

namespace engine::lua {

template <class T, class = void>
struct Stack;

template <class T>
using StackOf = Stack<std::remove_cv_t<std::remove_reference_t<T>>>;

template <class T>
void Push(lua_State* L, T&& v) {
    StackOf<T>::Push(L, std::forward<T>(v));
}

template <>
struct Stack<bool> {
    static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TBOOLEAN; }
    static bool Get(lua_State* L, int i) { return lua_toboolean(L, i) != 0; }
    static void Push(lua_State* L, bool v) { lua_pushboolean(L, v); }
};

// Integers accept Lua integers and floats with an integral value in range.
template <class T>
struct Stack<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static bool Is(lua_State* L, int i) {
        if (lua_isinteger(L, i)) return InRange(lua_tointeger(L, i));
        if (lua_type(L, i) != LUA_TNUMBER) return false;
        lua_Number d = lua_tonumber(L, i);
        return std::trunc(d) == d && d >= static_cast<lua_Number>(std::numeric_limits<T>::min()) &&
               d <= static_cast<lua_Number>(std::numeric_limits<T>::max());
    }
    static T Get(lua_State* L, int i) {
        if (lua_isinteger(L, i)) return static_cast<T>(lua_tointeger(L, i));
        return static_cast<T>(lua_tonumber(L, i));
    }
    static void Push(lua_State* L, T v) {
        if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(lua_Integer)) {
            if (v > static_cast<T>(std::numeric_limits<lua_Integer>::max())) {
                lua_pushnumber(L, static_cast<lua_Number>(v));
                return;
            }
        }
        lua_pushinteger(L, static_cast<lua_Integer>(v));
    }

private:
    static bool InRange(lua_Integer v) {
        if constexpr (std::is_signed_v<T>) {
            return v >= static_cast<lua_Integer>(std::numeric_limits<T>::min()) &&
                   v <= static_cast<lua_Integer>(std::numeric_limits<T>::max());
        } else if constexpr (sizeof(T) >= sizeof(lua_Integer)) {
            return v >= 0;
        } else {
            return v >= 0 && v <= static_cast<lua_Integer>(std::numeric_limits<T>::max());
        }
    }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TNUMBER; }
    static T Get(lua_State* L, int i) { return static_cast<T>(lua_tonumber(L, i)); }
    static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
};

// Enumerations are plain numbers in Lua.
template <class T>
struct Stack<T, std::enable_if_t<std::is_enum_v<T>>> {
    using U = std::underlying_type_t<T>;
    // A value by number, or by the name its enumeration table gives it (`"Single"` as well as 0).
    static bool Is(lua_State* L, int i) {
        return lua_type(L, i) == LUA_TSTRING ? ByName(L, i).has_value() : Stack<U>::Is(L, i);
    }
    static T Get(lua_State* L, int i) {
        if (lua_type(L, i) == LUA_TSTRING) return static_cast<T>(ByName(L, i).value_or(0));
        return static_cast<T>(Stack<U>::Get(L, i));
    }
    static void Push(lua_State* L, T v) { Stack<U>::Push(L, static_cast<U>(v)); }

private:
    static std::optional<std::int64_t> ByName(lua_State* L, int i) {
        const reflect::EnumInfo* e = reflect::Registry::Global().FindEnum(typeid(T));
        if (!e) return std::nullopt;
        std::size_t n = 0;
        const char* s = lua_tolstring(L, i, &n);
        for (const auto& [name, value] : e->values)
            if (name == std::string_view(s, n)) return value;
        return std::nullopt;
    }
};

template <>
struct Stack<std::string> {
    static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
    static std::string Get(lua_State* L, int i) {
        std::size_t n = 0;
        const char* s = lua_tolstring(L, i, &n);
        return std::string(s, n);
    }
    static void Push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
};

// Valid while the value stays on the stack, which covers the call it is an argument of.
template <>
struct Stack<std::string_view> {
    static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
    static std::string_view Get(lua_State* L, int i) {
        std::size_t n = 0;
        const char* s = lua_tolstring(L, i, &n);
        return std::string_view(s, n);
    }
    static void Push(lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
};

template <>
struct Stack<const char*> {
    static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
    static const char* Get(lua_State* L, int i) { return lua_tostring(L, i); }
    static void Push(lua_State* L, const char* v) {
        if (v)
            lua_pushstring(L, v);
        else
            lua_pushnil(L);
    }
};

// --- host objects
namespace detail {
// The object at i as a T: registered T by class check, an unregistered T by dynamic test.
template <class T>
T* ObjectAs(lua_State* L, int i, bool& ok) {
    ok = true;
    if (lua_isnil(L, i)) return nullptr;
    if (const reflect::TypeInfo* t = reflect::TypeOf<T>()) {
        Object* o = ToObject(L, i, t);
        ok = o != nullptr;
        return static_cast<T*>(o);
    }
    ObjectBox* b = ToObjectBox(L, i);
    Object* live = Live(b);
    T* p = live ? dynamic_cast<T*>(live) : nullptr;
    ok = p != nullptr;
    return p;
}
}  // namespace detail

template <class T>
struct Stack<T*, std::enable_if_t<std::is_base_of_v<Object, T>>> {
    static bool Is(lua_State* L, int i) {
        bool ok = false;
        detail::ObjectAs<std::remove_const_t<T>>(L, i, ok);
        return ok;
    }
    static T* Get(lua_State* L, int i) {
        bool ok = false;
        return detail::ObjectAs<std::remove_const_t<T>>(L, i, ok);
    }
    static void Push(lua_State* L, T* v) {
        PushObject(L, const_cast<Object*>(static_cast<const Object*>(v)),
                   reflect::TypeOf<std::remove_const_t<T>>());
    }
};

// An interface that engine objects implement: the object, checked against the interface's registration.
template <class T>
struct Stack<T*, std::enable_if_t<!std::is_base_of_v<Object, T> && std::is_polymorphic_v<T>>> {
    static bool Is(lua_State* L, int i) { return lua_isnil(L, i) || Get(L, i) != nullptr; }
    static T* Get(lua_State* L, int i) {
        const reflect::TypeInfo* t = reflect::TypeOf<std::remove_const_t<T>>();
        Object* o = t ? ToObject(L, i, t) : Live(ToObjectBox(L, i));
        return o ? dynamic_cast<T*>(o) : nullptr;
    }
    static void Push(lua_State* L, T* v) {
        PushObject(L, dynamic_cast<Object*>(const_cast<std::remove_const_t<T>*>(v)), nullptr);
    }
};

template <class T>
struct Stack<Ref<T>, std::enable_if_t<std::is_base_of_v<Object, T>>> {
    static bool Is(lua_State* L, int i) { return Stack<T*>::Is(L, i); }
    static Ref<T> Get(lua_State* L, int i) { return Ref<T>(Stack<T*>::Get(L, i)); }
    static void Push(lua_State* L, const Ref<T>& v) { Stack<T*>::Push(L, v.Get()); }
};

// An asset reaches scripts as a handle to the object that also holds a share of it, so a script can
// hand it back to any member of its type (`rawImage.texture = camera.targetTexture`). An asset that
// reached the script only as a plain object (no member handed it out as an asset) has no share to
// give: it is refused, unless the asset class can give a share of itself.
template <class T>
struct Stack<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<Object, T>>> {
    static bool Is(lua_State* L, int i) { return lua_isnil(L, i) || Get(L, i) != nullptr; }
    static std::shared_ptr<T> Get(lua_State* L, int i) {
        ObjectBox* b = ToObjectBox(L, i);
        const reflect::TypeInfo* t = reflect::TypeOf<T>();
        Object* o = b && (!t || b->type->IsA(t)) ? Live(b) : nullptr;
        if (!o) return nullptr;
        if (b->share) return std::dynamic_pointer_cast<T>(b->share);
        if constexpr (requires(T * p) { p->weak_from_this(); }) {
            if (T* p = dynamic_cast<T*>(o)) return std::dynamic_pointer_cast<T>(p->weak_from_this().lock());
        }
        return nullptr;
    }
    static void Push(lua_State* L, const std::shared_ptr<T>& v) {
        PushAsset(L, std::static_pointer_cast<Object>(std::const_pointer_cast<std::remove_const_t<T>>(v)),
                  reflect::TypeOf<std::remove_const_t<T>>());
    }
};

// Any host object: nil, booleans, numbers, strings, vectors, colours, rotations and engine objects.
// Tables and functions are not host objects and are refused.
template <>
struct Stack<reflect::Any> {
    static bool Is(lua_State* L, int i) {
        switch (lua_type(L, i)) {
            case LUA_TNONE:
            case LUA_TNIL:
            case LUA_TBOOLEAN:
            case LUA_TNUMBER:
            case LUA_TSTRING:
                return true;
            case LUA_TUSERDATA:
                return ToObjectBox(L, i) || AnyValueKind(L, i);
            default:
                return false;
        }
    }
    static reflect::Any Get(lua_State* L, int i);
    static void Push(lua_State* L, const reflect::Any& v);

private:
    // The value box at i when it is of a kind an Any holds.
    static bool AnyValueKind(lua_State* L, int i);
};

// --- value types
template <class T, ValueKind K, int N>
struct VectorStack {
    static bool Is(lua_State* L, int i) { return Data(L, i) != nullptr; }
    static T Get(lua_State* L, int i) {
        const float* d = Data(L, i);
        T v;
        for (int c = 0; c < N; ++c) v[c] = d[c];
        return v;
    }
    static void Push(lua_State* L, const T& v) {
        float* d = PushValue(L, K);
        for (int c = 0; c < N; ++c) d[c] = v[c];
    }

private:
    static const float* Data(lua_State* L, int i) {
        if constexpr (K == ValueKind::Vector4) {
            // A colour is a 4-vector in C++; both script types convert.
            if (const float* d = ToValue(L, i, ValueKind::Vector4)) return d;
            return ToValue(L, i, ValueKind::Color);
        } else {
            return ToValue(L, i, K);
        }
    }
};
template <>
struct Stack<Vector2> : VectorStack<Vector2, ValueKind::Vector2, 2> {};
template <>
struct Stack<Vector3> : VectorStack<Vector3, ValueKind::Vector3, 3> {};
template <>
struct Stack<Vector4> : VectorStack<Vector4, ValueKind::Vector4, 4> {};

// A colour presented as such (members registered with Hint::Color).
inline void PushColor(lua_State* L, const Vector4& c) {
    float* d = PushValue(L, ValueKind::Color);
    for (int i = 0; i < 4; ++i) d[i] = c[i];
}

template <>
struct Stack<Quaternion> {
    static bool Is(lua_State* L, int i) { return ToValue(L, i, ValueKind::Quaternion) != nullptr; }
    static Quaternion Get(lua_State* L, int i) {
        const float* d = ToValue(L, i, ValueKind::Quaternion);
        return Quaternion(d[3], d[0], d[1], d[2]);  // glm takes w first
    }
    static void Push(lua_State* L, const Quaternion& q) {
        float* d = PushValue(L, ValueKind::Quaternion);
        d[0] = q.x, d[1] = q.y, d[2] = q.z, d[3] = q.w;
    }
};

// Rays and bounds are matched by shape (reflect::RayShape...), so that the engine modules that define
// them need not be known here.
template <class T, ValueKind K, int N, class Shape>
struct PairStack {
    static bool Is(lua_State* L, int i) { return ToValue(L, i, K) != nullptr; }
    static T Get(lua_State* L, int i) {
        const float* d = ToValue(L, i, K);
        T v{};
        for (int c = 0; c < N; ++c) {
            Shape::First(v)[c] = d[c];
            Shape::Second(v)[c] = d[N + c];
        }
        return v;
    }
    static void Push(lua_State* L, const T& v) {
        float* d = PushValue(L, K);
        for (int c = 0; c < N; ++c) {
            d[c] = Shape::First(v)[c];
            d[N + c] = Shape::Second(v)[c];
        }
    }
};
struct RayParts {
    template <class T>
    static auto& First(T& r) {
        return r.origin;
    }
    template <class T>
    static auto& Second(T& r) {
        return r.direction;
    }
};
struct BoundsParts {
    template <class T>
    static auto& First(T& b) {
        return b.center;
    }
    template <class T>
    static auto& Second(T& b) {
        return b.extents;
    }
};
template <reflect::RayShape T>
struct Stack<T> : PairStack<T, ValueKind::Ray, 3, RayParts> {};
template <reflect::Ray2DShape T>
struct Stack<T> : PairStack<T, ValueKind::Ray2D, 2, RayParts> {};
template <reflect::BoundsShape T>
struct Stack<T> : PairStack<T, ValueKind::Bounds, 3, BoundsParts> {};

// --- plain records: a table of their fields. A field the table leaves out keeps its default.
template <class T>
struct Stack<T, std::enable_if_t<reflect::IsRecord<T>::value>> {
    static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TTABLE && Read(L, i, nullptr); }
    static T Get(lua_State* L, int i) {
        T out{};
        Read(L, i, &out);
        return out;
    }
    static void Push(lua_State* L, const T& v) { PushRecord(L, typeid(T), &v); }

private:
    static bool Read(lua_State* L, int i, T* out) {
        T scratch{};
        return ReadRecord(L, i, typeid(T), out ? out : &scratch);
    }
};

// --- containers
template <class T>
struct Stack<std::optional<T>> {
    static bool Is(lua_State* L, int i) { return lua_isnoneornil(L, i) || StackOf<T>::Is(L, i); }
    static std::optional<T> Get(lua_State* L, int i) {
        if (lua_isnoneornil(L, i)) return std::nullopt;
        return StackOf<T>::Get(L, i);
    }
    static void Push(lua_State* L, const std::optional<T>& v) {
        if (v)
            StackOf<T>::Push(L, *v);
        else
            lua_pushnil(L);
    }
};

// A sequence from a Lua table 1..#t whose every element is a T.
template <class T, class A>
struct Stack<std::vector<T, A>> {
    static bool Is(lua_State* L, int i) {
        if (lua_type(L, i) != LUA_TTABLE) return false;
        const int t = lua_absindex(L, i);
        const lua_Integer n = static_cast<lua_Integer>(lua_rawlen(L, t));
        luaL_checkstack(L, 2, nullptr);
        for (lua_Integer k = 1; k <= n; ++k) {
            lua_rawgeti(L, t, k);
            const bool ok = StackOf<T>::Is(L, -1);
            lua_pop(L, 1);
            if (!ok) return false;
        }
        return true;
    }
    static std::vector<T, A> Get(lua_State* L, int i) {
        const int t = lua_absindex(L, i);
        const lua_Integer n = static_cast<lua_Integer>(lua_rawlen(L, t));
        std::vector<T, A> out;
        out.reserve(static_cast<std::size_t>(n));
        for (lua_Integer k = 1; k <= n; ++k) {
            lua_rawgeti(L, t, k);
            out.push_back(StackOf<T>::Get(L, -1));
            lua_pop(L, 1);
        }
        return out;
    }
    static void Push(lua_State* L, const std::vector<T, A>& v) {
        lua_createtable(L, static_cast<int>(v.size()), 0);
        lua_Integer k = 1;
        for (const auto& e : v) {
            StackOf<T>::Push(L, e);
            lua_rawseti(L, -2, k++);
        }
    }
};

template <class Map>
struct MapStack {
    using K = typename Map::key_type;
    using V = typename Map::mapped_type;
    static bool Is(lua_State* L, int i) {
        if (lua_type(L, i) != LUA_TTABLE) return false;
        const int t = lua_absindex(L, i);
        luaL_checkstack(L, 3, nullptr);
        lua_pushnil(L);
        while (lua_next(L, t)) {
            if (!StackOf<K>::Is(L, -2) || !StackOf<V>::Is(L, -1)) {
                lua_pop(L, 2);
                return false;
            }
            lua_pop(L, 1);
        }
        return true;
    }
    static Map Get(lua_State* L, int i) {
        const int t = lua_absindex(L, i);
        Map out;
        lua_pushnil(L);
        while (lua_next(L, t)) {
            out.emplace(StackOf<K>::Get(L, -2), StackOf<V>::Get(L, -1));
            lua_pop(L, 1);
        }
        return out;
    }
    static void Push(lua_State* L, const Map& m) {
        lua_createtable(L, 0, static_cast<int>(m.size()));
        for (const auto& [k, v] : m) {
            StackOf<K>::Push(L, k);
            StackOf<V>::Push(L, v);
            lua_rawset(L, -3);
        }
    }
};
template <class K, class V, class C, class A>
struct Stack<std::map<K, V, C, A>> : MapStack<std::map<K, V, C, A>> {};
template <class K, class V, class H, class E, class A>
struct Stack<std::unordered_map<K, V, H, E, A>> : MapStack<std::unordered_map<K, V, H, E, A>> {};

}  // namespace engine::lua

#include "engine/lua/function.h"
