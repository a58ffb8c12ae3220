// TypeRef: what a C++ type is to scripts and to scene files: its kind (a number, a vector, a reference to
// an engine object, an asset, a list of something...), what it refers to, and how to test an object
// against it. Registrations record one for every member, parameter and result, so that the scene loader
// knows how to read a field without building an instance, and a generated reference can name every type.
#pragma once

#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/reflect/any.h"
#include "engine/reflect/traits.h"

namespace engine::reflect {

enum class TypeKind {
    Void,
    Bool,
    Integer,
    Number,
    String,
    Vector2,
    Vector3,
    Vector4,
    Quaternion,
    Ray,
    Ray2D,
    Bounds,
    Object,    // T*, Ref<T> or a std::unique_ptr<T> result, T an engine::Object
    Asset,     // std::shared_ptr<T>, T an engine::Object
    List,      // std::vector<T>
    Map,       // std::map / std::unordered_map
    Optional,  // std::optional<T>
    Function,  // std::function<R(A...)>: a callback
    Enum,
    Variadic,  // VarArgs<T>: every remaining script argument
    Self,      // the value type being described (value type descriptions only)
    Any,       // reflect::Any: any host object
    Record,    // a plain record registered with Registry::Record (fields only, copied)
    Other,
};

struct TypeRef {
    TypeKind kind = TypeKind::Other;
    // The C++ type; for Object and Asset the class referred to, for Enum the enumeration.
    std::type_index type = typeid(void);
    // List, Optional, Variadic: the element; Map: the mapped value.
    const TypeRef* element = nullptr;
    const TypeRef* key = nullptr;        // Map
    const TypeRef* result = nullptr;     // Function
    std::vector<const TypeRef*> params;  // Function
    // Object and Asset: the object when it is of the class referred to, else null.
    Object* (*as)(Object*) = nullptr;
    // Object of a component class: the first component of that class on an object, or null.
    Object* (*pick)(GameObject&) = nullptr;
};

// A stand-in for the value type itself in the signatures of a value type description.
struct Self {};

// Marks T as a plain record: a struct of fields that crosses by copy (to scripts as a table of its
// fields, from scene files as an object of them). Specialise it beside the record's registration.
template <class T>
struct IsRecord : std::false_type {};

// A callback together with the identity of what it was made from (a script function), so that the
// same function handed over twice is recognised as the same listener. Typed as its callback.
template <class F>
struct Identified {
    F fn;
    const void* identity = nullptr;
};
template <class T>
struct IsIdentified : std::false_type {};
template <class F>
struct IsIdentified<Identified<F>> : std::true_type {};

// Rays and bounds are recognised by shape ({origin, direction} of 3- or 2-vectors, {center, extents}),
// so that the modules that define them need not be known here.
template <class T>
concept RayShape = requires(T r) {
    { r.origin } -> std::same_as<Vector3&>;
    { r.direction } -> std::same_as<Vector3&>;
};
template <class T>
concept Ray2DShape = requires(T r) {
    { r.origin } -> std::same_as<Vector2&>;
    { r.direction } -> std::same_as<Vector2&>;
};
template <class T>
concept BoundsShape = requires(T b) {
    { b.center } -> std::same_as<Vector3&>;
    { b.extents } -> std::same_as<Vector3&>;
};

template <class T>
const TypeRef& TypeRefOf();

namespace detail {

template <class T>
struct Template {
    static constexpr bool kRef = false, kShared = false, kUnique = false, kVector = false, kMap = false,
                          kOptional = false, kFunction = false;
};
template <class T>
struct Template<Ref<T>> : Template<void> {
    static constexpr bool kRef = true;
    using Arg = T;
};
template <class T>
struct Template<std::shared_ptr<T>> : Template<void> {
    static constexpr bool kShared = true;
    using Arg = T;
};
template <class T, class D>
struct Template<std::unique_ptr<T, D>> : Template<void> {
    static constexpr bool kUnique = true;
    using Arg = T;
};
template <class T, class A>
struct Template<std::vector<T, A>> : Template<void> {
    static constexpr bool kVector = true;
    using Arg = T;
};
template <class K, class V, class C, class A>
struct Template<std::map<K, V, C, A>> : Template<void> {
    static constexpr bool kMap = true;
    using Key = K;
    using Arg = V;
};
template <class K, class V, class H, class E, class A>
struct Template<std::unordered_map<K, V, H, E, A>> : Template<void> {
    static constexpr bool kMap = true;
    using Key = K;
    using Arg = V;
};
template <class T>
struct Template<std::optional<T>> : Template<void> {
    static constexpr bool kOptional = true;
    using Arg = T;
};
template <class R, class... A>
struct Template<std::function<R(A...)>> : Template<void> {
    static constexpr bool kFunction = true;
    using Result = R;
    using Args = std::tuple<A...>;
};

// T is an engine object class, or an interface (a polymorphic class that engine objects implement).
template <class T>
inline constexpr bool kObjectLike = std::is_class_v<T> &&
                                    (std::is_base_of_v<Object, T> || std::is_polymorphic_v<T>);

template <class T>
void ObjectRefOf(TypeRef& t) {
    t.kind = TypeKind::Object;
    t.type = typeid(T);
    if constexpr (std::is_base_of_v<Object, T>)
        t.as = [](Object* o) -> Object* { return dynamic_cast<T*>(o) ? o : nullptr; };
    else
        t.as = [](Object* o) -> Object* { return o && dynamic_cast<T*>(o) ? o : nullptr; };
    if constexpr (std::is_same_v<T, Transform>)
        t.pick = [](GameObject& go) -> Object* { return go.transform(); };
    else if constexpr (std::is_base_of_v<Component, T>)
        t.pick = [](GameObject& go) -> Object* { return go.GetComponent<T>(); };
}

template <class Tuple, std::size_t... I>
std::vector<const TypeRef*> RefsOf(std::index_sequence<I...>) {
    return {&TypeRefOf<std::tuple_element_t<I, Tuple>>()...};
}
template <class Tuple>
std::vector<const TypeRef*> RefsOf() {
    return RefsOf<Tuple>(std::make_index_sequence<std::tuple_size_v<Tuple>>{});
}

template <class T>
TypeRef Make() {
    using Tm = Template<T>;
    TypeRef t;
    t.type = typeid(T);
    if constexpr (std::is_void_v<T>) {
        t.kind = TypeKind::Void;
    } else if constexpr (std::is_same_v<T, bool>) {
        t.kind = TypeKind::Bool;
    } else if constexpr (std::is_enum_v<T>) {
        t.kind = TypeKind::Enum;
    } else if constexpr (std::is_integral_v<T>) {
        t.kind = TypeKind::Integer;
    } else if constexpr (std::is_floating_point_v<T>) {
        t.kind = TypeKind::Number;
    } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view> ||
                         std::is_same_v<T, const char*> || std::is_same_v<T, char*>) {
        t.kind = TypeKind::String;
    } else if constexpr (std::is_same_v<T, Vector2>) {
        t.kind = TypeKind::Vector2;
    } else if constexpr (std::is_same_v<T, Vector3>) {
        t.kind = TypeKind::Vector3;
    } else if constexpr (std::is_same_v<T, Vector4>) {
        t.kind = TypeKind::Vector4;
    } else if constexpr (std::is_same_v<T, Quaternion>) {
        t.kind = TypeKind::Quaternion;
    } else if constexpr (RayShape<T>) {
        t.kind = TypeKind::Ray;
    } else if constexpr (Ray2DShape<T>) {
        t.kind = TypeKind::Ray2D;
    } else if constexpr (BoundsShape<T>) {
        t.kind = TypeKind::Bounds;
    } else if constexpr (std::is_same_v<T, Self>) {
        t.kind = TypeKind::Self;
    } else if constexpr (std::is_same_v<T, Any>) {
        t.kind = TypeKind::Any;
    } else if constexpr (IsRecord<T>::value) {
        t.kind = TypeKind::Record;
    } else if constexpr (IsIdentified<T>::value) {
        t = Make<decltype(T::fn)>();
    } else if constexpr (std::is_pointer_v<T>) {
        using P = std::remove_cv_t<std::remove_pointer_t<T>>;
        if constexpr (kObjectLike<P>) ObjectRefOf<P>(t);
    } else if constexpr (Tm::kRef || Tm::kUnique) {
        if constexpr (std::is_base_of_v<Object, typename Tm::Arg>) ObjectRefOf<typename Tm::Arg>(t);
    } else if constexpr (Tm::kShared) {
        using A = typename Tm::Arg;
        if constexpr (std::is_base_of_v<Object, A>) {
            t.kind = TypeKind::Asset;
            t.type = typeid(A);
            t.as = [](Object* o) -> Object* { return dynamic_cast<A*>(o) ? o : nullptr; };
        }
    } else if constexpr (IsVarArgs<T>::value) {
        t.kind = TypeKind::Variadic;
        t.element = &TypeRefOf<typename T::Element>();
    } else if constexpr (Tm::kVector) {
        t.kind = TypeKind::List;
        t.element = &TypeRefOf<typename Tm::Arg>();
    } else if constexpr (Tm::kMap) {
        t.kind = TypeKind::Map;
        t.key = &TypeRefOf<typename Tm::Key>();
        t.element = &TypeRefOf<typename Tm::Arg>();
    } else if constexpr (Tm::kOptional) {
        t.kind = TypeKind::Optional;
        t.element = &TypeRefOf<typename Tm::Arg>();
    } else if constexpr (Tm::kFunction) {
        t.kind = TypeKind::Function;
        t.result = &TypeRefOf<typename Tm::Result>();
        t.params = RefsOf<typename Tm::Args>();
    }
    return t;
}

}  // namespace detail

// One description per C++ type (references and cv-qualifiers dropped), made on first use.
template <class T>
const TypeRef& TypeRefOf() {
    using Bare = std::remove_cv_t<std::remove_reference_t<T>>;
    if constexpr (!std::is_same_v<Bare, T>) {
        return TypeRefOf<Bare>();
    } else {
        static const TypeRef ref = detail::Make<T>();
        return ref;
    }
}

}  // namespace engine::reflect
