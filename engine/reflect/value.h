// Value: the loosely typed value through which code that knows member names but not C++ types (the
// scene loader, the scripts' slow path) reads and writes registered members.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <variant>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/reflect/any.h"
#include "engine/reflect/type_ref.h"

namespace engine::reflect {

// Declared ahead because ValueList names Value while it is still incomplete, which std::vector
// allows until its members are used.
struct Value;
using ValueList = std::vector<Value>;

// Object* is an engine object held by handle (a scene object or component); shared_ptr<Object> is an
// asset, which the member holding it keeps alive; ValueList is a list of any of these.
using ValueVariant = std::variant<std::monostate, bool, std::int64_t, double, std::string, Vector2, Vector3,
                                  Vector4, Quaternion, Object*, std::shared_ptr<Object>, ValueList>;
// A default Value holds std::monostate, the first alternative, which the pointer conversions below
// read as null. Deriving from the variant, instead of aliasing it, lets a list of Values be one of
// its own alternatives.
struct Value : ValueVariant {
    using ValueVariant::ValueVariant;
    Value() = default;
};

// Recognises Ref<T> at compile time and names its T as Target. The general case has no Target, so
// test value first.
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
    using Target = T;
};

// Conversion of one C++ type to and from Value. Types without a conversion have no generic access.
template <class T, class = void>
struct ValueOf {
    // Stays false for a type that matches no specialisation below. To and From do not exist here,
    // so generic code has to test this before naming them.
    static constexpr bool kSupported = false;
};

template <>
struct ValueOf<bool> {
    static constexpr bool kSupported = true;
    static Value To(bool v) { return v; }
    // Takes a bool alone: the integer 1 is refused. As in the other conversions, a false result
    // leaves out as it was.
    static bool From(const Value& v, bool& out) {
        if (auto* b = std::get_if<bool>(&v)) return out = *b, true;
        return false;
    }
};

template <class T>
struct ValueOf<T,
               std::enable_if_t<(std::is_integral_v<T> && !std::is_same_v<T, bool>) || std::is_enum_v<T>>> {
    static constexpr bool kSupported = true;
    static Value To(T v) { return static_cast<std::int64_t>(v); }
    static bool From(const Value& v, T& out) {
        if (auto* i = std::get_if<std::int64_t>(&v)) return out = static_cast<T>(*i), true;
        // A double is taken only when it survives the trip to int64 and back: 3.0 gives 3, while
        // 2.5 comes back as 2.0, differs and is refused.
        if (auto* d = std::get_if<double>(&v); d && *d == static_cast<double>(static_cast<std::int64_t>(*d)))
            return out = static_cast<T>(static_cast<std::int64_t>(*d)), true;
        return false;
    }
};

template <class T>
struct ValueOf<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static constexpr bool kSupported = true;
    static Value To(T v) { return static_cast<double>(v); }
    static bool From(const Value& v, T& out) {
        if (auto* d = std::get_if<double>(&v)) return out = static_cast<T>(*d), true;
        // Whole numbers may arrive as integers, so 2 is accepted for a float and becomes 2.0.
        if (auto* i = std::get_if<std::int64_t>(&v)) return out = static_cast<T>(*i), true;
        return false;
    }
};

template <>
struct ValueOf<std::string> {
    static constexpr bool kSupported = true;
    static Value To(const std::string& v) { return v; }
    static bool From(const Value& v, std::string& out) {
        if (auto* s = std::get_if<std::string>(&v)) return out = *s, true;
        return false;
    }
};

template <class T>
struct ValueOf<T, std::enable_if_t<std::is_same_v<T, Vector2> || std::is_same_v<T, Vector3> ||
                                   std::is_same_v<T, Vector4> || std::is_same_v<T, Quaternion>>> {
    static constexpr bool kSupported = true;
    static Value To(const T& v) { return v; }
    // The alternative must be T exactly: a Vector3 offered to a Vector4 is refused, not padded.
    static bool From(const Value& v, T& out) {
        if (auto* p = std::get_if<T>(&v)) return out = *p, true;
        return false;
    }
};

// Engine objects, and interfaces that engine objects implement (found by a dynamic cast).
template <class T>
struct ValueOf<T*, std::enable_if_t<detail::kObjectLike<T>>> {
    static constexpr bool kSupported = true;
    // An interface T need not derive from Object, so its object is found by a dynamic cast across
    // the hierarchy. A null pointer is stored as a null Object*, not as std::monostate, which is
    // why From handles both.
    static Value To(T* v) {
        if constexpr (std::is_base_of_v<Object, T>)
            return static_cast<Object*>(v);
        else
            return dynamic_cast<Object*>(v);
    }
    static bool From(const Value& v, T*& out) {
        if (std::holds_alternative<std::monostate>(v)) return out = nullptr, true;
        auto* o = std::get_if<Object*>(&v);
        if (!o) return false;
        if (!*o) return out = nullptr, true;
        // An object of another class fails instead of turning into null, so out is not cleared by
        // a wrong value.
        T* t = dynamic_cast<T*>(*o);
        return t ? (out = t, true) : false;
    }
};

template <>
struct ValueOf<Any> {
    static constexpr bool kSupported = true;
    // Value has no colour alternative, so a colour goes over as its bare rgba and loses its mark.
    // A Ref becomes the object it refers to.
    static Value To(const Any& a) {
        return std::visit(
            [](const auto& x) -> Value {
                using X = std::decay_t<decltype(x)>;
                if constexpr (std::is_same_v<X, Ref<Object>>)
                    return x.Get();
                else if constexpr (std::is_same_v<X, Any::Color>)
                    return x.rgba;
                else
                    return x;
            },
            a.variant());
    }
    static bool From(const Value& v, Any& out) {
        return std::visit(
            [&out](const auto& x) {
                using X = std::decay_t<decltype(x)>;
                if constexpr (std::is_same_v<X, std::shared_ptr<Object>>) {
                    out = Any(x.get());
                } else if constexpr (std::is_same_v<X, ValueList>) {
                    return false;
                } else {
                    out = Any(x);
                }
                return true;
            },
            static_cast<const ValueVariant&>(v));
    }
};

// Records cross as the list of their fields' values, in the order the record registers them.
Value RecordToValue(std::type_index record, const void* value);
bool RecordFromValue(std::type_index record, const Value& v, void* out);

// A type may match just one of these partial specialisations: marking as IsRecord a type that
// another one covers makes the choice ambiguous and the build fail.
template <class T>
struct ValueOf<T, std::enable_if_t<IsRecord<T>::value>> {
    static constexpr bool kSupported = true;
    static Value To(const T& v) { return RecordToValue(typeid(T), &v); }
    static bool From(const Value& v, T& out) {
        // Filled apart and moved over at the end, so a field that fails cannot leave out half
        // written. It starts from T's defaults, not from out's present values.
        T tmp{};
        if (!RecordFromValue(typeid(T), v, &tmp)) return false;
        out = std::move(tmp);
        return true;
    }
};

template <class T>
struct ValueOf<Ref<T>, std::enable_if_t<std::is_base_of_v<Object, T>>> {
    static constexpr bool kSupported = true;
    static Value To(const Ref<T>& v) { return static_cast<Object*>(v.Get()); }
    // Goes through the pointer conversion, so null, std::monostate and the class test work as they
    // do for T*.
    static bool From(const Value& v, Ref<T>& out) {
        T* p = nullptr;
        if (!ValueOf<T*>::From(v, p)) return false;
        out = Ref<T>(p);
        return true;
    }
};

template <class T>
struct ValueOf<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<Object, T>>> {
    static constexpr bool kSupported = true;
    static Value To(const std::shared_ptr<T>& v) { return std::shared_ptr<Object>(v); }
    static bool From(const Value& v, std::shared_ptr<T>& out) {
        if (std::holds_alternative<std::monostate>(v)) return out = nullptr, true;
        // A bare Object* is refused, since it carries no ownership to share. On success the result
        // shares the asset's ownership with the Value.
        auto* p = std::get_if<std::shared_ptr<Object>>(&v);
        if (!p) return false;
        if (!*p) return out = nullptr, true;
        auto t = std::dynamic_pointer_cast<T>(*p);
        return t ? (out = std::move(t), true) : false;
    }
};

template <class T, class A>
struct ValueOf<std::vector<T, A>, std::enable_if_t<ValueOf<T>::kSupported>> {
    static constexpr bool kSupported = true;
    static Value To(const std::vector<T, A>& v) {
        ValueList out;
        out.reserve(v.size());
        for (const auto& e : v) out.push_back(ValueOf<T>::To(e));
        return out;
    }
    static bool From(const Value& v, std::vector<T, A>& out) {
        auto* list = std::get_if<ValueList>(&v);
        if (!list) return false;
        // Elements gather here so that one bad element rejects the whole list: {1, 2, "x"} into a
        // vector of int stops at the third, and out keeps its old contents. An empty list gives an
        // empty vector.
        std::vector<T, A> tmp;
        tmp.reserve(list->size());
        for (const auto& e : *list) {
            T x{};
            if (!ValueOf<T>::From(e, x)) return false;
            tmp.push_back(std::move(x));
        }
        out = std::move(tmp);
        return true;
    }
};

}  // namespace engine::reflect
