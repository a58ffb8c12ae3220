/*
 * Gives Lua scripts small mutable float values (vectors, colours, rotations, rays, boxes,
 * rectangles), each held in a userdata ValueBox tagged with its kind. Tables tie names to C
 * functions for each kind; OpenValueTypes walks them through MakeKind to build a metatable and a
 * class table per kind, and SurfaceOf reports from the same tables. Index and NewIndex resolve
 * component letters first, then properties, and Index then tries methods. Arguments are read
 * through Check or ToValue and new values come from PushValue, which takes its metatable from the
 * shared state, so OpenValueTypes must run before a value is pushed.
 */
#include "engine/lua/values.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <span>
#include <string_view>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/transform.h"
#include "engine/lua/detail/state.h"

namespace engine::lua {
namespace {

using detail::StateOf;

// One row per kind. A null comps means that letters do not reach the floats and Arith refuses the
// kind; such a kind is read through its properties. size still counts the floats, 6 for a Ray
// (origin, then direction), so that Eq can compare them.
struct KindDesc {
    const char* name;
    int size;           // floats used
    const char* comps;  // single-letter component names, or null
};
// Desc picks a row by the number of the ValueKind, so the rows must stand in enum order, and a new
// kind needs a row here as well as in kValueTables. A letter's position in comps is the index of
// its float.
constexpr KindDesc kKinds[] = {
    {"Vector2", 2, "xy"},  {"Vector3", 3, "xyz"},     {"Vector4", 4, "xyzw"},
    {"Color", 4, "rgba"},  {"Quaternion", 4, "xyzw"}, {"Ray", 6, nullptr},
    {"Ray2D", 4, nullptr}, {"Bounds", 6, nullptr},    {"Rect", 4, nullptr},
};
const KindDesc& Desc(ValueKind k) {
    return kKinds[static_cast<int>(k)];
}
// Quaternions have four letters too but are left out: their product is not component by component,
// so Arith handles them apart, and Unm and VNormalize refuse them.
bool IsVectorLike(ValueKind k) {
    return k == ValueKind::Vector2 || k == ValueKind::Vector3 || k == ValueKind::Vector4 ||
           k == ValueKind::Color;
}

// The pointer leads into the userdata itself, so a write through it changes the script's value.
// luaL_typeerror raises a Lua error and does not return, so callers can use the result without a
// null test.
float* Check(lua_State* L, int idx, ValueKind k) {
    float* d = ToValue(L, idx, k);
    if (!d) luaL_typeerror(L, idx, Desc(k).name);
    return d;
}
// luaL_checknumber also takes a string that reads as a number, and raises an error for anything
// else, including a missing argument. OptNum differs in giving def for nil or a missing argument.
float Num(lua_State* L, int idx) {
    return static_cast<float>(luaL_checknumber(L, idx));
}
float OptNum(lua_State* L, int idx, float def) {
    return static_cast<float>(luaL_optnumber(L, idx, def));
}

// Takes a bare pointer so that callers can start at an offset: V3(v + 3) is the direction of a Ray
// or the extents of a Bounds.
glm::vec3 V3(const float* d) {
    return {d[0], d[1], d[2]};
}
glm::vec2 V2(const float* d) {
    return {d[0], d[1]};
}
// The box stores x, y, z, w, but the glm::quat constructor takes w first, hence d[3] in front.
// Identity is stored as (0, 0, 0, 1) and becomes quat(1, 0, 0, 0). PushQ goes back by member name.
glm::quat Q(const float* d) {
    return glm::quat(d[3], d[0], d[1], d[2]);
}
void PushV3(lua_State* L, const glm::vec3& v) {
    float* d = PushValue(L, ValueKind::Vector3);
    d[0] = v.x, d[1] = v.y, d[2] = v.z;
}
void PushV2(lua_State* L, const glm::vec2& v) {
    float* d = PushValue(L, ValueKind::Vector2);
    d[0] = v.x, d[1] = v.y;
}
void PushQ(lua_State* L, const glm::quat& q) {
    float* d = PushValue(L, ValueKind::Quaternion);
    d[0] = q.x, d[1] = q.y, d[2] = q.z, d[3] = q.w;
}

// Gives 0 for a kind without letters, so a loop over its components does nothing.
int Comps(ValueKind k) {
    return Desc(k).comps ? static_cast<int>(std::strlen(Desc(k).comps)) : 0;
}

// --- arithmetic of vectors and colours
int Arith(lua_State* L, char op) {
    // Lua calls an arithmetic metamethod when either operand has one, so either of these may be
    // null: for 2 * v, a is null and b is the vector.
    ValueBox* a = ToValueBox(L, 1);
    ValueBox* b = ToValueBox(L, 2);
    // This test has to come before the vector code, since IsVectorLike is false for a quaternion.
    // It looks at the left side only: a Vector3 times a Quaternion passes on and ends in the
    // "cannot mix" error below.
    if (a && a->kind == ValueKind::Quaternion) {
        if (op != '*' || !b) return luaL_error(L, "unsupported Quaternion operation");
        if (b->kind == ValueKind::Quaternion) {
            PushQ(L, Q(a->v) * Q(b->v));
            return 1;
        }
        if (b->kind == ValueKind::Vector3) {
            PushV3(L, Q(a->v) * V3(b->v));
            return 1;
        }
        return luaL_error(L, "a Quaternion multiplies a Quaternion or a Vector3");
    }
    // The operand picked here sets the kind of the result and the kind the other box must have.
    ValueBox* v = a && IsVectorLike(a->kind) ? a : b;
    if (!v || !IsVectorLike(v->kind)) return luaL_error(L, "unsupported operation on value types");
    const int n = Comps(v->kind);
    // Both operands are brought to the same shape, with a number spread over the components. For
    // Vector2(2, 4) * 3, x is {2, 4} and y is {3, 3}, so the result is (6, 12).
    float x[4], y[4];
    for (int side = 0; side < 2; ++side) {
        float* out = side == 0 ? x : y;
        const int idx = side + 1;
        if (ValueBox* w = ToValueBox(L, idx)) {
            if (w->kind != v->kind)
                return luaL_error(L, "cannot mix %s and %s", Desc(v->kind).name, Desc(w->kind).name);
            for (int i = 0; i < n; ++i) out[i] = w->v[i];
        } else if (lua_type(L, idx) == LUA_TNUMBER && (op == '*' || op == '/')) {
            // Numbers are let in for scaling alone, so v + 1 falls through to the error. Testing
            // lua_type keeps out the string "2", which lua_isnumber would accept.
            const float s = static_cast<float>(lua_tonumber(L, idx));
            for (int i = 0; i < n; ++i) out[i] = s;
        } else {
            return luaL_error(L, "invalid operand for %s arithmetic", Desc(v->kind).name);
        }
    }
    float* r = PushValue(L, v->kind);
    for (int i = 0; i < n; ++i) {
        switch (op) {
            case '+':
                r[i] = x[i] + y[i];
                break;
            case '-':
                r[i] = x[i] - y[i];
                break;
            case '*':
                r[i] = x[i] * y[i];
                break;
            // This is '/', the last of the four operators that Add, Sub, Mul and Div pass in.
            // Dividing by zero raises no Lua error; the float result is an infinity or NaN.
            default:
                r[i] = x[i] / y[i];
                break;
        }
    }
    return 1;
}
int Add(lua_State* L) {
    return Arith(L, '+');
}
int Sub(lua_State* L) {
    return Arith(L, '-');
}
int Mul(lua_State* L) {
    return Arith(L, '*');
}
int Div(lua_State* L) {
    return Arith(L, '/');
}
// Lua passes the operand of a unary operator to its metamethod, so the value is at index 1. The
// floats are copied out before PushValue makes the result, and the operand keeps its numbers.
int Unm(lua_State* L) {
    ValueBox* a = ToValueBox(L, 1);
    if (!IsVectorLike(a->kind)) return luaL_error(L, "unsupported operation on %s", Desc(a->kind).name);
    const ValueKind k = a->kind;
    float src[4];
    std::memcpy(src, a->v, sizeof(src));
    float* r = PushValue(L, k);
    for (int i = 0; i < Comps(k); ++i) r[i] = -src[i];
    return 1;
}
// Lua calls __eq when both operands are userdata and not the same object, so the kinds may still
// differ. The floats are compared exactly, without a tolerance. The loop runs to size rather than
// Comps because rays, boxes and rectangles have no letters. A quaternion and its negative count as
// different here, though they turn vectors alike.
int Eq(lua_State* L) {
    ValueBox* a = ToValueBox(L, 1);
    ValueBox* b = ToValueBox(L, 2);
    bool eq = a && b && a->kind == b->kind;
    for (int i = 0; eq && i < Desc(a->kind).size; ++i) eq = a->v[i] == b->v[i];
    lua_pushboolean(L, eq);
    return 1;
}
// %g prints up to six significant digits, so two values that Eq tells apart can give the same
// text. The default case serves the three vectors and the quaternion, which differ just in their
// number of components.
int ToString(lua_State* L) {
    ValueBox* a = ToValueBox(L, 1);
    char buf[256];
    const float* v = a->v;
    switch (a->kind) {
        case ValueKind::Ray:
            std::snprintf(buf, sizeof buf, "Origin: (%g, %g, %g), Dir: (%g, %g, %g)", v[0], v[1], v[2], v[3],
                          v[4], v[5]);
            break;
        case ValueKind::Ray2D:
            std::snprintf(buf, sizeof buf, "Origin: (%g, %g), Dir: (%g, %g)", v[0], v[1], v[2], v[3]);
            break;
        case ValueKind::Bounds:
            std::snprintf(buf, sizeof buf, "Center: (%g, %g, %g), Extents: (%g, %g, %g)", v[0], v[1], v[2],
                          v[3], v[4], v[5]);
            break;
        case ValueKind::Color:
            std::snprintf(buf, sizeof buf, "RGBA(%g, %g, %g, %g)", v[0], v[1], v[2], v[3]);
            break;
        case ValueKind::Rect:
            std::snprintf(buf, sizeof buf, "(x:%g, y:%g, width:%g, height:%g)", v[0], v[1], v[2], v[3]);
            break;
        default: {
            const int n = Comps(a->kind);
            if (n == 2)
                std::snprintf(buf, sizeof buf, "(%g, %g)", v[0], v[1]);
            else if (n == 3)
                std::snprintf(buf, sizeof buf, "(%g, %g, %g)", v[0], v[1], v[2]);
            else
                std::snprintf(buf, sizeof buf, "(%g, %g, %g, %g)", v[0], v[1], v[2], v[3]);
        }
    }
    lua_pushstring(L, buf);
    return 1;
}

float Length(const float* v, int n) {
    float s = 0;
    for (int i = 0; i < n; ++i) s += v[i] * v[i];
    return std::sqrt(s);
}
// Below the threshold the result is zero, which avoids blowing up a tiny vector or dividing by 0.
// For (3, 4) m is 5 and out is (0.6, 0.8); for (0, 0, 0.000001) out is (0, 0, 0).
void Normalized(const float* v, int n, float* out) {
    const float m = Length(v, n);
    for (int i = 0; i < n; ++i) out[i] = m > 1e-5f ? v[i] / m : 0.0f;
}

// --- properties: named parts that are computed, or that are values themselves (a ray's origin)
struct Prop {
    const char* name;
    // A getter must push exactly one value, because Index returns 1 right after calling it. Where
    // that value is a vector it is a fresh copy, so ray.origin.x = 5 changes the copy and not the
    // ray; a script has to assign the whole origin.
    void (*get)(lua_State* L, const float* v);     // pushes the value
    // idx is the stack slot of the new value. The setters check its type before they write, so a
    // wrong type raises an error and leaves the value as it was.
    void (*set)(lua_State* L, float* v, int idx);  // null: read-only
};

template <ValueKind K>
void GetMagnitude(lua_State* L, const float* v) {
    lua_pushnumber(L, Length(v, Comps(K)));
}
template <ValueKind K>
void GetSqrMagnitude(lua_State* L, const float* v) {
    const float m = Length(v, Comps(K));
    lua_pushnumber(L, m * m);
}
template <ValueKind K>
void GetNormalized(lua_State* L, const float* v) {
    float tmp[4];
    Normalized(v, Comps(K), tmp);
    std::memcpy(PushValue(L, K), tmp, sizeof(float) * Comps(K));
}
void GetEulerAngles(lua_State* L, const float* v) {
    PushV3(L, EulerAngles(Q(v)));
}
// The angles are not stored: an assignment turns them into a quaternion and replaces all four
// floats, and a later read works angles out again from those.
void SetEulerAngles(lua_State* L, float* v, int idx) {
    const glm::quat q = Euler(V3(Check(L, idx, ValueKind::Vector3)));
    v[0] = q.x, v[1] = q.y, v[2] = q.z, v[3] = q.w;
}
void GetQuaternionNormalized(lua_State* L, const float* v) {
    PushQ(L, glm::normalize(Q(v)));
}

// A ray of N-vectors: the origin, then the direction.
template <int N, int kPart>
void GetRayPart(lua_State* L, const float* v) {
    // Part 0 starts at float 0 and part 1 at float N, so the direction begins at v[3] in a Ray and
    // at v[2] in a Ray2D.
    float* r = PushValue(L, N == 2 ? ValueKind::Vector2 : ValueKind::Vector3);
    for (int i = 0; i < N; ++i) r[i] = v[kPart * N + i];
}
template <int N, int kPart>
void SetRayPart(lua_State* L, float* v, int idx) {
    const float* p = Check(L, idx, N == 2 ? ValueKind::Vector2 : ValueKind::Vector3);
    for (int i = 0; i < N; ++i) v[kPart * N + i] = p[i];
}

// Bounds: the centre, then the extents (half the size).
void GetCenter(lua_State* L, const float* v) {
    PushV3(L, V3(v));
}
void SetCenter(lua_State* L, float* v, int idx) {
    const glm::vec3 c = V3(Check(L, idx, ValueKind::Vector3));
    v[0] = c.x, v[1] = c.y, v[2] = c.z;
}
void GetExtents(lua_State* L, const float* v) {
    PushV3(L, V3(v + 3));
}
void SetExtents(lua_State* L, float* v, int idx) {
    const glm::vec3 e = V3(Check(L, idx, ValueKind::Vector3));
    v[3] = e.x, v[4] = e.y, v[5] = e.z;
}
void GetSize(lua_State* L, const float* v) {
    PushV3(L, V3(v + 3) * 2.0f);
}
// Only the extents change, so the box grows or shrinks evenly around its centre. A size of (4, 2,
// 6) is stored as extents (2, 1, 3).
void SetSize(lua_State* L, float* v, int idx) {
    const glm::vec3 e = V3(Check(L, idx, ValueKind::Vector3)) * 0.5f;
    v[3] = e.x, v[4] = e.y, v[5] = e.z;
}
// The corners are worked out on each read: centre (1, 2, 3) with extents (2, 1, 3) gives min (-1,
// 1, 0), and GetMax gives (3, 3, 6).
void GetMin(lua_State* L, const float* v) {
    PushV3(L, V3(v) - V3(v + 3));
}
void GetMax(lua_State* L, const float* v) {
    PushV3(L, V3(v) + V3(v + 3));
}

// Rect: x, y (the corner with the smallest coordinates), then width and height.
template <int kPart>
void GetRectPart(lua_State* L, const float* v) {
    lua_pushnumber(L, v[kPart]);
}
template <int kPart>
void SetRectPart(lua_State* L, float* v, int idx) {
    v[kPart] = Num(L, idx);
}
// Two floats on from an axis lies the size along it: v[0] + v[2] is the right edge and v[1] + v[3]
// the top one.
template <int kAxis>
void GetRectMax(lua_State* L, const float* v) {
    lua_pushnumber(L, v[kAxis] + v[kAxis + 2]);
}
// Two components of a rect as a Vector2: 0 the position, 2 the size.
template <int kFirst>
void GetRectPair(lua_State* L, const float* v) {
    PushV2(L, V2(v + kFirst));
}
template <int kFirst>
void SetRectPair(lua_State* L, float* v, int idx) {
    const glm::vec2 p = V2(Check(L, idx, ValueKind::Vector2));
    v[kFirst] = p.x, v[kFirst + 1] = p.y;
}
void GetRectCenter(lua_State* L, const float* v) {
    PushV2(L, V2(v) + V2(v + 2) * 0.5f);
}
// With size (10, 4), assigning the centre (20, 20) puts the corner at (15, 18).
void SetRectCenter(lua_State* L, float* v, int idx) {  // moves the rect, keeping its size
    const glm::vec2 c = V2(Check(L, idx, ValueKind::Vector2)) - V2(v + 2) * 0.5f;
    v[0] = c.x, v[1] = c.y;
}

// A separate array is made for each kind because the getters take the kind as a template argument,
// which fixes how many floats they read.
template <ValueKind K>
constexpr Prop kVectorProps[] = {
    {"magnitude", &GetMagnitude<K>, nullptr},
    {"sqrMagnitude", &GetSqrMagnitude<K>, nullptr},
    {"normalized", &GetNormalized<K>, nullptr},
};
constexpr Prop kQuatProps[] = {
    {"eulerAngles", &GetEulerAngles, &SetEulerAngles},
    {"normalized", &GetQuaternionNormalized, nullptr},
};
template <int N>
constexpr Prop kRayProps[] = {
    {"origin", &GetRayPart<N, 0>, &SetRayPart<N, 0>},
    {"direction", &GetRayPart<N, 1>, &SetRayPart<N, 1>},
};
constexpr Prop kBoundsProps[] = {
    {"center", &GetCenter, &SetCenter}, {"extents", &GetExtents, &SetExtents},
    {"size", &GetSize, &SetSize},       {"min", &GetMin, nullptr},
    {"max", &GetMax, nullptr},
};
// xMin and yMin reuse the getters of x and y but have no setter, so assigning them ends in the
// error of NewIndex.
constexpr Prop kRectProps[] = {
    {"x", &GetRectPart<0>, &SetRectPart<0>},
    {"y", &GetRectPart<1>, &SetRectPart<1>},
    {"width", &GetRectPart<2>, &SetRectPart<2>},
    {"height", &GetRectPart<3>, &SetRectPart<3>},
    {"xMin", &GetRectPart<0>, nullptr},
    {"yMin", &GetRectPart<1>, nullptr},
    {"xMax", &GetRectMax<0>, nullptr},
    {"yMax", &GetRectMax<1>, nullptr},
    {"position", &GetRectPair<0>, &SetRectPair<0>},
    {"size", &GetRectPair<2>, &SetRectPair<2>},
    {"center", &GetRectCenter, &SetRectCenter},
};

// Declared ahead because FindProp needs it here, while its body needs kValueTables, which can be
// built only after the functions it points to.
std::span<const Prop> PropsOf(ValueKind k);

const Prop* FindProp(ValueKind k, std::string_view name) {
    for (const Prop& p : PropsOf(k))
        if (name == p.name) return &p;
    return nullptr;
}

// __index of every value type; upvalue 1 is the kind's method table.
int Index(lua_State* L) {
    ValueBox* a = ToValueBox(L, 1);
    std::size_t len = 0;
    const char* key = lua_tolstring(L, 2, &len);
    // A key that is neither a string nor a number gives no result, which the script sees as nil.
    if (!key) return 0;
    const KindDesc& d = Desc(a->kind);
    // Letters are tried first, and the length test keeps longer names such as "width" out of this
    // branch. In "rgba" the letter b is at position 2, so color.b reads v[2].
    if (d.comps && len == 1) {
        if (const char* p = std::strchr(d.comps, key[0])) {
            lua_pushnumber(L, a->v[p - d.comps]);
            return 1;
        }
    }
    if (const Prop* p = FindProp(a->kind, std::string_view(key, len))) {
        p->get(L, a->v);
        return 1;
    }
    // What is left can be a method. The raw lookup gives nil for an unknown name, so reading a
    // misspelt field raises no error, while writing one does.
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    return 1;
}

// A value has no room for extra fields: a write must name a component letter or a property with a
// setter. Read-only properties, method names and unknown names all end in the error at the bottom.
int NewIndex(lua_State* L) {
    ValueBox* a = ToValueBox(L, 1);
    std::size_t len = 0;
    const char* key = lua_tolstring(L, 2, &len);
    const KindDesc& d = Desc(a->kind);
    if (key && d.comps && len == 1) {
        if (const char* p = std::strchr(d.comps, key[0])) {
            a->v[p - d.comps] = Num(L, 3);
            return 0;
        }
    }
    if (const Prop* p = key ? FindProp(a->kind, std::string_view(key, len)) : nullptr; p && p->set) {
        p->set(L, a->v, 3);
        return 0;
    }
    return luaL_error(L, "%s has no writable field '%s'", d.name, key ? key : "?");
}

// --- methods and static functions
int VSet(lua_State* L) {
    // The kind is checked again because a script can call v.Set(other, ...) with something else as
    // the first argument. The numbers start at index 2, after the value itself, and one is
    // required for each component.
    ValueBox* a = ToValueBox(L, 1);
    if (!a || !Desc(a->kind).comps) return luaL_typeerror(L, 1, "vector, colour or quaternion");
    for (int i = 0; i < Comps(a->kind); ++i) a->v[i] = Num(L, i + 2);
    return 0;
}
// Writes into the box itself, so every script variable that refers to this same userdata sees the
// change. SNormalize is the form that makes a new value.
int VNormalize(lua_State* L) {  // in place
    ValueBox* a = ToValueBox(L, 1);
    if (!a || !IsVectorLike(a->kind)) return luaL_typeerror(L, 1, "vector");
    float tmp[4];
    Normalized(a->v, Comps(a->kind), tmp);
    std::memcpy(a->v, tmp, sizeof(float) * Comps(a->kind));
    return 0;
}

// K comes from the class table the function is installed in, so Vector2.Dot given a Vector3 raises
// a type error instead of reading the wrong number of floats.
template <ValueKind K>
int SDot(lua_State* L) {
    const float* a = Check(L, 1, K);
    const float* b = Check(L, 2, K);
    float s = 0;
    for (int i = 0; i < Comps(K); ++i) s += a[i] * b[i];
    lua_pushnumber(L, s);
    return 1;
}
template <ValueKind K>
int SDistance(lua_State* L) {
    const float* a = Check(L, 1, K);
    const float* b = Check(L, 2, K);
    float d[4];
    for (int i = 0; i < Comps(K); ++i) d[i] = a[i] - b[i];
    lua_pushnumber(L, Length(d, Comps(K)));
    return 1;
}
// Four floats are copied even for a Vector2; the box has room for them, since a Ray uses six. From
// (0, 10) to (10, 20), t = 0.25 gives (2.5, 12.5), and t = 3 is clamped to 1 and gives b.
template <ValueKind K>
int SLerp(lua_State* L) {
    float a[4], b[4];
    std::memcpy(a, Check(L, 1, K), sizeof a);
    std::memcpy(b, Check(L, 2, K), sizeof b);
    const float t = std::clamp(Num(L, 3), 0.0f, 1.0f);
    float* r = PushValue(L, K);
    for (int i = 0; i < Comps(K); ++i) r[i] = a[i] + (b[i] - a[i]) * t;
    return 1;
}
template <ValueKind K, int kOp>  // 0 scale, 1 min, 2 max
int SComponentwise(lua_State* L) {
    float a[4], b[4];
    std::memcpy(a, Check(L, 1, K), sizeof a);
    std::memcpy(b, Check(L, 2, K), sizeof b);
    float* r = PushValue(L, K);
    for (int i = 0; i < Comps(K); ++i)
        r[i] = kOp == 0 ? a[i] * b[i] : kOp == 1 ? std::min(a[i], b[i]) : std::max(a[i], b[i]);
    return 1;
}
template <ValueKind K>
int SNormalize(lua_State* L) {
    float a[4];
    std::memcpy(a, Check(L, 1, K), sizeof a);
    float* r = PushValue(L, K);
    Normalized(a, Comps(K), r);
    return 1;
}
template <ValueKind K>
int SLerpUnclamped(lua_State* L) {
    float a[4], b[4];
    std::memcpy(a, Check(L, 1, K), sizeof a);
    std::memcpy(b, Check(L, 2, K), sizeof b);
    const float t = Num(L, 3);
    float* r = PushValue(L, K);
    for (int i = 0; i < Comps(K); ++i) r[i] = a[i] + (b[i] - a[i]) * t;
    return 1;
}
// From `current` towards `target` by at most `maxDelta`, never past the target.
template <ValueKind K>
int SMoveTowards(lua_State* L) {
    float a[4], b[4], d[4];
    std::memcpy(a, Check(L, 1, K), sizeof a);
    std::memcpy(b, Check(L, 2, K), sizeof b);
    const float maxDelta = Num(L, 3);
    for (int i = 0; i < Comps(K); ++i) d[i] = b[i] - a[i];
    const float dist = Length(d, Comps(K));
    float* r = PushValue(L, K);
    // Arriving returns the target's own floats, so repeated steps end exactly on it. The test for
    // 0 matters when maxDelta is negative: it prevents dividing 0 by 0. From (0, 0) to (3, 4),
    // dist is 5, and a step of 2 gives (1.2, 1.6).
    const bool arrive = dist <= maxDelta || dist == 0.0f;
    for (int i = 0; i < Comps(K); ++i) r[i] = arrive ? b[i] : a[i] + d[i] / dist * maxDelta;
    return 1;
}
template <ValueKind K>
int SClampMagnitude(lua_State* L) {
    float a[4];
    std::memcpy(a, Check(L, 1, K), sizeof a);
    const float maxLength = Num(L, 2);
    const float m = Length(a, Comps(K));
    // A vector already short enough gets the factor 1 and keeps its numbers. For (3, 4) with
    // maxLength 2, m is 5 and s is 0.4, which gives (1.2, 1.6).
    const float s = m > maxLength && m > 0.0f ? maxLength / m : 1.0f;
    float* r = PushValue(L, K);
    for (int i = 0; i < Comps(K); ++i) r[i] = a[i] * s;
    return 1;
}
// Dividing by nn means that n need not have length 1. For v = (3, 4, 0) and n = (2, 0, 0), the dot
// product is 6 and nn is 4, so the result is n * 1.5 = (3, 0, 0).
int SProject(lua_State* L) {
    const glm::vec3 v = V3(Check(L, 1, ValueKind::Vector3)), n = V3(Check(L, 2, ValueKind::Vector3));
    const float nn = glm::dot(n, n);
    PushV3(L, nn < 1e-15f ? glm::vec3(0) : n * (glm::dot(v, n) / nn));
    return 1;
}
// The normal must have length 1, because nothing here divides by its length. For v = (1, -1, 0)
// and n = (0, 1, 0) the dot product is -1, so the result is (1, 1, 0).
int SReflect(lua_State* L) {
    const glm::vec3 v = V3(Check(L, 1, ValueKind::Vector3)), n = V3(Check(L, 2, ValueKind::Vector3));
    PushV3(L, v - 2.0f * glm::dot(v, n) * n);
    return 1;
}
int SCross(lua_State* L) {
    const glm::vec3 r = glm::cross(V3(Check(L, 1, ValueKind::Vector3)), V3(Check(L, 2, ValueKind::Vector3)));
    PushV3(L, r);
    return 1;
}
int SAngle3(lua_State* L) {
    const glm::vec3 a = V3(Check(L, 1, ValueKind::Vector3)), b = V3(Check(L, 2, ValueKind::Vector3));
    const float den = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
    if (den < 1e-15f) return lua_pushnumber(L, 0), 1;
    // Rounding can push the quotient for parallel vectors slightly past 1, where acos gives NaN,
    // hence the clamp. Vectors too short to have a direction have already left with 0.
    lua_pushnumber(L, std::acos(std::clamp(glm::dot(a, b) / den, -1.0f, 1.0f)) * Rad2Deg);
    return 1;
}

// Serves both script forms. ToValue returns null without raising an error, so Euler(90, 0, 0)
// falls through to the three numbers, each of which is then required.
int QEuler(lua_State* L) {
    glm::vec3 e;
    if (const float* v = ToValue(L, 1, ValueKind::Vector3))
        e = V3(v);
    else
        e = {Num(L, 1), Num(L, 2), Num(L, 3)};
    PushQ(L, Euler(e));
    return 1;
}
// glm::angleAxis expects an axis of length 1, so it is divided by its length first. An axis too
// short for that gives the identity rotation.
int QAngleAxis(lua_State* L) {
    const float angle = Num(L, 1);
    const glm::vec3 axis = V3(Check(L, 2, ValueKind::Vector3));
    const float len = glm::length(axis);
    PushQ(L, len < 1e-6f ? glm::quat(1, 0, 0, 0) : glm::angleAxis(angle * Deg2Rad, axis / len));
    return 1;
}
int QInverse(lua_State* L) {
    PushQ(L, glm::inverse(Q(Check(L, 1, ValueKind::Quaternion))));
    return 1;
}
int QDot(lua_State* L) {
    lua_pushnumber(L, glm::dot(Q(Check(L, 1, ValueKind::Quaternion)), Q(Check(L, 2, ValueKind::Quaternion))));
    return 1;
}
// The dot product of two unit quaternions is the cosine of half the angle between them, hence the
// factor 2. fabs is there because q and -q are the same rotation. Identity against 90 degrees
// about y has a dot product of about 0.707, which is 45 degrees, doubled to 90.
int QAngle(lua_State* L) {
    const float d = glm::dot(Q(Check(L, 1, ValueKind::Quaternion)), Q(Check(L, 2, ValueKind::Quaternion)));
    lua_pushnumber(L, std::acos(std::min(std::fabs(d), 1.0f)) * 2.0f * Rad2Deg);
    return 1;
}
// glm::slerp negates one side by itself when that makes the way shorter, so the sign flip of QLerp
// is not needed here.
int QSlerp(lua_State* L) {
    const glm::quat a = Q(Check(L, 1, ValueKind::Quaternion)), b = Q(Check(L, 2, ValueKind::Quaternion));
    PushQ(L, glm::slerp(a, b, std::clamp(Num(L, 3), 0.0f, 1.0f)));
    return 1;
}
// The default for up must match the Optional text in value_docs.cpp. The left-handed form makes +z
// the forward axis, as in kV3: looking along (0, 0, 1) with y up is the identity. A forward vector
// that is too short gives the identity as well.
int QLookRotation(lua_State* L) {
    const glm::vec3 f = V3(Check(L, 1, ValueKind::Vector3));
    glm::vec3 up(0, 1, 0);
    if (!lua_isnoneornil(L, 2)) up = V3(Check(L, 2, ValueKind::Vector3));
    if (glm::length(f) < 1e-6f) return PushQ(L, glm::quat(1, 0, 0, 0)), 1;
    PushQ(L, glm::quatLookAtLH(glm::normalize(f), up));
    return 1;
}

int QLerp(lua_State* L) {
    glm::quat a = Q(Check(L, 1, ValueKind::Quaternion));
    const glm::quat b = Q(Check(L, 2, ValueKind::Quaternion));
    const float t = std::clamp(Num(L, 3), 0.0f, 1.0f);
    if (glm::dot(a, b) < 0) a = -a;  // the short way round
    // A straight mix of two unit quaternions is shorter than 1, so it has to be normalised to be a
    // rotation again.
    PushQ(L, glm::normalize(a * (1 - t) + b * t));
    return 1;
}
// The rotation that turns direction `from` into direction `to`.
int QFromToRotation(lua_State* L) {
    const glm::vec3 f = V3(Check(L, 1, ValueKind::Vector3)), t = V3(Check(L, 2, ValueKind::Vector3));
    const float lf = glm::length(f), lt = glm::length(t);
    if (lf < 1e-6f || lt < 1e-6f) return PushQ(L, glm::quat(1, 0, 0, 0)), 1;
    const glm::vec3 a = f / lf, b = t / lt;
    const float d = glm::dot(a, b);
    // For opposite directions both 1 + d and the cross product near the end come close to zero,
    // and normalising them would give no usable rotation.
    if (d < -0.999999f) {  // opposite: half a turn about any axis across them
        glm::vec3 axis = glm::cross(glm::vec3(1, 0, 0), a);
        // The first cross product vanishes when a lies along x, so y is used instead: for a = (1,
        // 0, 0) the axis becomes (0, 0, -1).
        if (glm::dot(axis, axis) < 1e-6f) axis = glm::cross(glm::vec3(0, 1, 0), a);
        PushQ(L, glm::angleAxis(glm::pi<float>(), glm::normalize(axis)));
        return 1;
    }
    const glm::vec3 c = glm::cross(a, b);
    // With angle A between the unit directions, w is 1 + cos A and the vector part has length sin
    // A, which after normalising is the turn by A. From x to y, d is 0 and c is (0, 0, 1), giving
    // 90 degrees about z.
    PushQ(L, glm::normalize(glm::quat(1 + d, c.x, c.y, c.z)));
    return 1;
}
// From `from` towards `to` by at most `maxDegreesDelta`.
int QRotateTowards(lua_State* L) {
    const glm::quat a = Q(Check(L, 1, ValueKind::Quaternion)), b = Q(Check(L, 2, ValueKind::Quaternion));
    const float maxDelta = Num(L, 3);
    const float angle = std::acos(std::min(std::fabs(glm::dot(a, b)), 1.0f)) * 2.0f * Rad2Deg;
    // Within reach, b itself is returned, so repeated calls end exactly on the target. The test
    // for 0 keeps the division below from failing when maxDelta is negative. Otherwise the step is
    // a fraction of the way: 30 of 90 degrees is t = 1/3.
    if (angle <= maxDelta || angle == 0.0f) return PushQ(L, b), 1;
    PushQ(L, glm::slerp(a, b, maxDelta / angle));
    return 1;
}

// One function serves both ray kinds, so it tests the kind itself; Check accepts just one.
int RayGetPoint(lua_State* L) {
    ValueBox* a = ToValueBox(L, 1);
    if (!a || (a->kind != ValueKind::Ray && a->kind != ValueKind::Ray2D)) return luaL_typeerror(L, 1, "Ray");
    const float t = Num(L, 2);
    if (a->kind == ValueKind::Ray)
        PushV3(L, V3(a->v) + V3(a->v + 3) * t);
    else
        PushV2(L, V2(a->v) + V2(a->v + 2) * t);
    return 1;
}
// Points on any face count as inside, the maximum faces included, unlike RectContains.
int BoundsContains(lua_State* L) {
    const float* b = Check(L, 1, ValueKind::Bounds);
    const glm::vec3 p = V3(Check(L, 2, ValueKind::Vector3));
    const glm::vec3 lo = V3(b) - V3(b + 3), hi = V3(b) + V3(b + 3);
    lua_pushboolean(L, glm::all(glm::greaterThanEqual(p, lo)) && glm::all(glm::lessThanEqual(p, hi)));
    return 1;
}
// Turns two corners into the stored form: (0, 0, 0) and (4, 2, 6) become centre (2, 1, 3) and
// extents (2, 1, 3). lo must not exceed hi on any axis, or that extent turns negative.
void SetMinMax(float* b, const glm::vec3& lo, const glm::vec3& hi) {
    const glm::vec3 c = (lo + hi) * 0.5f, e = (hi - lo) * 0.5f;
    b[0] = c.x, b[1] = c.y, b[2] = c.z, b[3] = e.x, b[4] = e.y, b[5] = e.z;
}
// Works on corners, since the union is then a min and a max. A box with centre 0 and extents 1
// that takes in (3, 0, 0) spans -1 to 3 in x, so its centre moves to (1, 0, 0) and its extents
// become (2, 1, 1). An argument that is not a Bounds must be a Vector3, or Check raises an error.
int BoundsEncapsulate(lua_State* L) {  // in place, a point or a Bounds
    float* b = Check(L, 1, ValueKind::Bounds);
    glm::vec3 lo = V3(b) - V3(b + 3), hi = V3(b) + V3(b + 3);
    if (const float* o = ToValue(L, 2, ValueKind::Bounds)) {
        lo = glm::min(lo, V3(o) - V3(o + 3));
        hi = glm::max(hi, V3(o) + V3(o + 3));
    } else {
        const glm::vec3 p = V3(Check(L, 2, ValueKind::Vector3));
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    SetMinMax(b, lo, hi);
    return 0;
}
int BoundsSetMinMax(lua_State* L) {
    float* b = Check(L, 1, ValueKind::Bounds);
    SetMinMax(b, V3(Check(L, 2, ValueKind::Vector3)), V3(Check(L, 3, ValueKind::Vector3)));
    return 0;
}

int RectContains(lua_State* L) {
    const float* r = Check(L, 1, ValueKind::Rect);
    const glm::vec2 p = V2(Check(L, 2, ValueKind::Vector2));
    // Leaving out the maximum edges lets rectangles share an edge without both claiming a point:
    // (10, 5) is in Rect(10, 0, 10, 10) but not in Rect(0, 0, 10, 10).
    lua_pushboolean(L, p.x >= r[0] && p.x < r[0] + r[2] && p.y >= r[1] && p.y < r[1] + r[3]);
    return 1;
}
int RectOverlaps(lua_State* L) {
    const float* a = Check(L, 1, ValueKind::Rect);
    const float* b = Check(L, 2, ValueKind::Rect);
    // The comparisons are strict, so rectangles that merely touch along an edge do not overlap.
    lua_pushboolean(L, b[0] < a[0] + a[2] && b[0] + b[2] > a[0] && b[1] < a[1] + a[3] && b[1] + b[3] > a[1]);
    return 1;
}
// The corners are not sorted, so the minimum has to come first for a positive size. (2, 3, 10, 8)
// gives x 2, y 3, width 8 and height 5.
int RectMinMax(lua_State* L) {
    const float x0 = Num(L, 1), y0 = Num(L, 2), x1 = Num(L, 3), y1 = Num(L, 4);
    float* r = PushValue(L, ValueKind::Rect);
    r[0] = x0, r[1] = y0, r[2] = x1 - x0, r[3] = y1 - y0;
    return 1;
}

// --- constructors: the class table is argument 1
int NewVector(lua_State* L, ValueKind k, float def) {
    // The arguments are read before PushValue, which puts the new value on the same stack. For
    // Vector2() that value would land at index 2 and be taken for x. The other constructors keep
    // this order too.
    float v[4];
    for (int i = 0; i < Comps(k); ++i) v[i] = OptNum(L, i + 2, def);
    std::memcpy(PushValue(L, k), v, sizeof(float) * Comps(k));
    return 1;
}
int NewVector2(lua_State* L) {
    return NewVector(L, ValueKind::Vector2, 0);
}
int NewVector3(lua_State* L) {
    return NewVector(L, ValueKind::Vector3, 0);
}
int NewVector4(lua_State* L) {
    return NewVector(L, ValueKind::Vector4, 0);
}
// Alpha has a different default from the other channels, which NewVector with its single def
// cannot express.
int NewColor(lua_State* L) {
    const float v[4] = {OptNum(L, 2, 0), OptNum(L, 3, 0), OptNum(L, 4, 0), OptNum(L, 5, 1)};
    std::memcpy(PushValue(L, ValueKind::Color), v, sizeof v);
    return 1;
}
int NewQuaternion(lua_State* L) {
    // Just the class table on the stack means a call without arguments. Otherwise all four numbers
    // are required and are stored as given, without normalising.
    if (lua_gettop(L) == 1) return PushQ(L, glm::quat(1, 0, 0, 0)), 1;
    const float v[4] = {Num(L, 2), Num(L, 3), Num(L, 4), Num(L, 5)};
    std::memcpy(PushValue(L, ValueKind::Quaternion), v, sizeof v);
    return 1;
}
// The direction is brought to length 1 so that GetPoint measures real distance along the ray. One
// too short to divide by becomes zero, and GetPoint then returns the origin for every distance.
int NewRay(lua_State* L) {
    const glm::vec3 o = V3(Check(L, 2, ValueKind::Vector3));
    const glm::vec3 d = V3(Check(L, 3, ValueKind::Vector3));
    const float len = glm::length(d);
    const glm::vec3 n = len > 1e-6f ? d / len : glm::vec3(0);
    float* r = PushValue(L, ValueKind::Ray);
    r[0] = o.x, r[1] = o.y, r[2] = o.z, r[3] = n.x, r[4] = n.y, r[5] = n.z;
    return 1;
}
int NewRay2D(lua_State* L) {
    const glm::vec2 o = V2(Check(L, 2, ValueKind::Vector2));
    const glm::vec2 d = V2(Check(L, 3, ValueKind::Vector2));
    const float len = glm::length(d);
    const glm::vec2 n = len > 1e-6f ? d / len : glm::vec2(0);
    float* r = PushValue(L, ValueKind::Ray2D);
    r[0] = o.x, r[1] = o.y, r[2] = n.x, r[3] = n.y;
    return 1;
}
// The script gives the full size, but the box stores half of it: size (4, 2, 6) becomes extents
// (2, 1, 3).
int NewBounds(lua_State* L) {
    const glm::vec3 c = V3(Check(L, 2, ValueKind::Vector3));
    const glm::vec3 s = V3(Check(L, 3, ValueKind::Vector3));
    float* r = PushValue(L, ValueKind::Bounds);
    r[0] = c.x, r[1] = c.y, r[2] = c.z, r[3] = s.x * 0.5f, r[4] = s.y * 0.5f, r[5] = s.z * 0.5f;
    return 1;
}

int NewRect(lua_State* L) {
    const float v[4] = {OptNum(L, 2, 0), OptNum(L, 3, 0), OptNum(L, 4, 0), OptNum(L, 5, 0)};
    std::memcpy(PushValue(L, ValueKind::Rect), v, sizeof v);
    return 1;
}

// Named constants on a class table; each read is a fresh copy, since values are mutable.
struct Constant {
    const char* name;
    // Four floats are enough for the kinds that have constants. Floats left out of an entry are
    // zero.
    float v[4];
};
constexpr Constant kV2[] = {{"zero", {0, 0}},  {"one", {1, 1}},   {"up", {0, 1}},
                            {"down", {0, -1}}, {"left", {-1, 0}}, {"right", {1, 0}}};
constexpr Constant kV3[] = {{"zero", {0, 0, 0}},    {"one", {1, 1, 1}},   {"up", {0, 1, 0}},
                            {"down", {0, -1, 0}},   {"left", {-1, 0, 0}}, {"right", {1, 0, 0}},
                            {"forward", {0, 0, 1}}, {"back", {0, 0, -1}}};
constexpr Constant kV4[] = {{"zero", {0, 0, 0, 0}}, {"one", {1, 1, 1, 1}}};
constexpr Constant kColor[] = {
    {"white", {1, 1, 1, 1}},         {"black", {0, 0, 0, 1}},
    {"red", {1, 0, 0, 1}},           {"green", {0, 1, 0, 1}},
    {"blue", {0, 0, 1, 1}},          {"yellow", {1, 0.921568632f, 0.0156862754f, 1}},
    {"cyan", {0, 1, 1, 1}},          {"magenta", {1, 0, 1, 1}},
    {"gray", {0.5f, 0.5f, 0.5f, 1}}, {"grey", {0.5f, 0.5f, 0.5f, 1}},
    {"clear", {0, 0, 0, 0}}};
// In stored order x, y, z, w, so the 1 is w.
constexpr Constant kQuat[] = {{"identity", {0, 0, 0, 1}}};
constexpr Constant kRect[] = {{"zero", {0, 0, 0, 0}}};

// __index of a class table: upvalue 1 the kind, upvalue 2 a light pointer to its constants.
int ClassConstant(lua_State* L) {
    // Lua calls this for names the class table lacks, so statics are found first. Upvalue 3 is the
    // length of the list; it is 0 for a kind without constants, and each unknown name then gives
    // nil.
    const auto kind = static_cast<ValueKind>(lua_tointeger(L, lua_upvalueindex(1)));
    const auto* list = static_cast<const Constant*>(lua_touserdata(L, lua_upvalueindex(2)));
    const auto count = static_cast<int>(lua_tointeger(L, lua_upvalueindex(3)));
    const char* key = lua_tostring(L, 2);
    if (!key) return 0;
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(list[i].name, key) == 0) {
            float* r = PushValue(L, kind);
            std::memcpy(r, list[i].v, sizeof(float) * 4);
            return 1;
        }
    }
    return 0;
}

struct Fn {
    const char* name;
    lua_CFunction fn;
};

// Everything scripts can reach on one value type besides its component letters; the tables that the
// binding installs and that SurfaceOf reports, so the two cannot differ.
struct ValueTable {
    // Installed as __call, which is why the constructors find the class table at index 1 and their
    // own arguments from index 2.
    lua_CFunction ctor;
    std::span<const Fn> methods;
    std::span<const Fn> statics;
    std::span<const Constant> constants;
    std::span<const Prop> props;
};

using K = ValueKind;
// The three vector kinds share these because the functions read the kind from the value at run
// time; the statics are templates and need a list per kind.
constexpr Fn kVectorMethods[] = {{"Set", &VSet}, {"Normalize", &VNormalize}};
constexpr Fn kV2Statics[] = {{"Dot", &SDot<K::Vector2>},
                             {"Distance", &SDistance<K::Vector2>},
                             {"Lerp", &SLerp<K::Vector2>},
                             {"LerpUnclamped", &SLerpUnclamped<K::Vector2>},
                             {"MoveTowards", &SMoveTowards<K::Vector2>},
                             {"ClampMagnitude", &SClampMagnitude<K::Vector2>},
                             {"Scale", &SComponentwise<K::Vector2, 0>},
                             {"Min", &SComponentwise<K::Vector2, 1>},
                             {"Max", &SComponentwise<K::Vector2, 2>},
                             {"Normalize", &SNormalize<K::Vector2>}};
constexpr Fn kV3Statics[] = {{"Dot", &SDot<K::Vector3>},
                             {"Cross", &SCross},
                             {"Angle", &SAngle3},
                             {"Distance", &SDistance<K::Vector3>},
                             {"Lerp", &SLerp<K::Vector3>},
                             {"LerpUnclamped", &SLerpUnclamped<K::Vector3>},
                             {"MoveTowards", &SMoveTowards<K::Vector3>},
                             {"ClampMagnitude", &SClampMagnitude<K::Vector3>},
                             {"Project", &SProject},
                             {"Reflect", &SReflect},
                             {"Scale", &SComponentwise<K::Vector3, 0>},
                             {"Min", &SComponentwise<K::Vector3, 1>},
                             {"Max", &SComponentwise<K::Vector3, 2>},
                             {"Normalize", &SNormalize<K::Vector3>}};
constexpr Fn kV4Statics[] = {{"Dot", &SDot<K::Vector4>},
                             {"Distance", &SDistance<K::Vector4>},
                             {"Lerp", &SLerp<K::Vector4>},
                             {"Scale", &SComponentwise<K::Vector4, 0>},
                             {"Normalize", &SNormalize<K::Vector4>}};
constexpr Fn kSetMethod[] = {{"Set", &VSet}};
constexpr Fn kColorStatics[] = {{"Lerp", &SLerp<K::Color>}, {"LerpUnclamped", &SLerpUnclamped<K::Color>}};
constexpr Fn kQuatStatics[] = {{"Euler", &QEuler},
                               {"AngleAxis", &QAngleAxis},
                               {"Inverse", &QInverse},
                               {"Dot", &QDot},
                               {"Angle", &QAngle},
                               {"Slerp", &QSlerp},
                               {"LookRotation", &QLookRotation},
                               {"Lerp", &QLerp},
                               {"FromToRotation", &QFromToRotation},
                               {"RotateTowards", &QRotateTowards}};
constexpr Fn kRayMethods[] = {{"GetPoint", &RayGetPoint}};
constexpr Fn kRectMethods[] = {{"Contains", &RectContains}, {"Overlaps", &RectOverlaps}};
constexpr Fn kRectStatics[] = {{"MinMaxRect", &RectMinMax}};
constexpr Fn kBoundsMethods[] = {
    {"Contains", &BoundsContains}, {"Encapsulate", &BoundsEncapsulate}, {"SetMinMax", &BoundsSetMinMax}};

// In ValueKind order.
const ValueTable kValueTables[] = {
    {&NewVector2, kVectorMethods, kV2Statics, kV2, kVectorProps<K::Vector2>},
    {&NewVector3, kVectorMethods, kV3Statics, kV3, kVectorProps<K::Vector3>},
    {&NewVector4, kVectorMethods, kV4Statics, kV4, kVectorProps<K::Vector4>},
    {&NewColor, kSetMethod, kColorStatics, kColor, {}},
    {&NewQuaternion, kSetMethod, kQuatStatics, kQuat, kQuatProps},
    {&NewRay, kRayMethods, {}, {}, kRayProps<3>},
    {&NewRay2D, kRayMethods, {}, {}, kRayProps<2>},
    {&NewBounds, kBoundsMethods, {}, {}, kBoundsProps},
    {&NewRect, kRectMethods, kRectStatics, kRect, kRectProps},
};
// Catches a missing or an extra row when a kind is added, but not rows in the wrong order.
static_assert(std::size(kValueTables) == static_cast<std::size_t>(ValueKind::Count));

const ValueTable& ValueTableOf(ValueKind k) {
    return kValueTables[static_cast<int>(k)];
}

std::span<const Prop> PropsOf(ValueKind k) {
    return ValueTableOf(k).props;
}

// The metamethods every value type has; the operations check the kinds they are given.
constexpr Fn kMeta[] = {
    {"__newindex", &NewIndex}, {"__add", &Add}, {"__sub", &Sub}, {"__mul", &Mul},
    {"__div", &Div},           {"__unm", &Unm}, {"__eq", &Eq},   {"__tostring", &ToString}};

// Expects the engine table on top of the stack and leaves the stack as it found it.
void MakeKind(lua_State* L, ValueKind kind) {
    auto& s = StateOf(L);
    const ValueTable& table = ValueTableOf(kind);
    // metatable of the values
    lua_createtable(L, 0, 12);
    lua_createtable(L, 0, static_cast<int>(table.methods.size()));
    for (auto& m : table.methods) {
        lua_pushcfunction(L, m.fn);
        lua_setfield(L, -2, m.name);
    }
    // Takes the method table off the stack as upvalue 1 of Index, so methods are looked up there
    // and not in the metatable.
    lua_pushcclosure(L, &Index, 1);
    lua_setfield(L, -2, "__index");
    for (auto& m : kMeta) {
        lua_pushcfunction(L, m.fn);
        lua_setfield(L, -2, m.name);
    }
    lua_pushstring(L, Desc(kind).name);
    lua_setfield(L, -2, "__name");
    lua_pushstring(L, Desc(kind).name);
    // With this field set, getmetatable in a script returns the name instead of the real
    // metatable, so a script cannot change the metamethods that way.
    lua_setfield(L, -2, "__metatable");
    // luaL_ref pops the metatable and keeps it alive in the registry; PushValue fetches it by this
    // number.
    s.valueMeta[static_cast<int>(kind)] = luaL_ref(L, LUA_REGISTRYINDEX);

    // the class table engine.<Name>, on the table at the top of the stack
    lua_createtable(L, 0, static_cast<int>(table.statics.size()));
    for (auto& f : table.statics) {
        lua_pushcfunction(L, f.fn);
        lua_setfield(L, -2, f.name);
    }
    lua_createtable(L, 0, 3);
    lua_pushcfunction(L, table.ctor);
    lua_setfield(L, -2, "__call");
    lua_pushinteger(L, static_cast<lua_Integer>(kind));
    // The cast is there because Lua takes a plain void pointer; ClassConstant only reads through
    // it. The arrays have static storage, so the pointer stays valid as long as the closure.
    lua_pushlightuserdata(L, const_cast<Constant*>(table.constants.data()));
    lua_pushinteger(L, static_cast<lua_Integer>(table.constants.size()));
    lua_pushcclosure(L, &ClassConstant, 3);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_setfield(L, -2, Desc(kind).name);
}

}  // namespace

ValueBox* ToValueBox(lua_State* L, int idx) {
    // The size is compared before the contents are touched, so a smaller userdata from another
    // library is not read past its end. The magic number then tells apart one that happens to have
    // the same size. A light userdata has a different type and fails at once.
    if (lua_type(L, idx) != LUA_TUSERDATA || lua_rawlen(L, idx) != sizeof(ValueBox)) return nullptr;
    auto* b = static_cast<ValueBox*>(lua_touserdata(L, idx));
    return b->magic == ValueBox::kMagic ? b : nullptr;
}

float* ToValue(lua_State* L, int idx, ValueKind k) {
    ValueBox* b = ToValueBox(L, idx);
    return b && b->kind == k ? b->v : nullptr;
}

// Lua owns the memory and frees it when the value is no longer reachable. kMeta has no __gc, so no
// destructor runs and ValueBox must not come to hold anything that needs one. The returned floats
// are for the caller to fill while the value is still on the stack.
float* PushValue(lua_State* L, ValueKind k) {
    auto* b = new (lua_newuserdatauv(L, sizeof(ValueBox), 0)) ValueBox();
    b->kind = k;
    lua_rawgeti(L, LUA_REGISTRYINDEX, StateOf(L).valueMeta[static_cast<int>(k)]);
    lua_setmetatable(L, -2);
    return b->v;
}

void OpenValueTypes(lua_State* L) {
    auto& s = StateOf(L);
    s.valueMeta.assign(static_cast<int>(ValueKind::Count), LUA_NOREF);
    lua_pushglobaltable(L);
    // A table already there is kept, along with whatever else it holds. Otherwise the value found
    // is popped and a new table is stored, with a second reference left on the stack for MakeKind.
    if (lua_getfield(L, -1, "engine") != LUA_TTABLE) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, -3, "engine");
    }
    for (int k = 0; k < static_cast<int>(ValueKind::Count); ++k) MakeKind(L, static_cast<ValueKind>(k));
    // Removes the engine table and the global table, so the stack ends as it began.
    lua_pop(L, 2);
}

ValueSurface SurfaceOf(ValueKind k) {
    const ValueTable& table = ValueTableOf(k);
    ValueSurface out;
    out.name = Desc(k).name;
    if (const char* c = Desc(k).comps)
        for (; *c; ++c) out.fields.emplace_back(1, *c);
    // The second item says whether the property can be written, the same fact that the true
    // argument of Property states in value_docs.cpp. Operators and constructors are not part of
    // the result.
    for (const Prop& p : table.props) out.properties.emplace_back(p.name, p.set != nullptr);
    for (const Fn& f : table.methods) out.methods.emplace_back(f.name);
    for (const Fn& f : table.statics) out.statics.emplace_back(f.name);
    for (const Constant& c : table.constants) out.constants.emplace_back(c.name);
    return out;
}

}  // namespace engine::lua
