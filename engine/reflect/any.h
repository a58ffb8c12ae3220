// Any: "any host object", the value a member or callback takes where it accepts whatever a caller hands
// over: nothing, a boolean, a number, a string, a value type or an engine object. Objects are held by
// weak handle, so an Any kept across frames never dangles: once its object is gone it reads as a
// destroyed object (IsObject() true, object() null), which is not the same as nothing.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine::reflect {

class Any {
public:
    // A 4-vector that was handed over as a colour stays one.
    struct Color {
        Vector4 rgba;
        friend bool operator==(const Color&, const Color&) = default;
    };
    using Variant = std::variant<std::monostate, bool, std::int64_t, double, std::string, Vector2, Vector3,
                                 Vector4, Color, Quaternion, Ref<Object>>;

    Any() = default;
    Any(std::nullptr_t) {}
    Any(std::monostate) {}
    Any(bool b) : v_(b) {}
    Any(int i) : v_(static_cast<std::int64_t>(i)) {}
    Any(std::int64_t i) : v_(i) {}
    Any(double d) : v_(d) {}
    Any(float f) : v_(static_cast<double>(f)) {}
    Any(std::string s) : v_(std::move(s)) {}
    Any(const char* s) : v_(std::string(s)) {}
    Any(Vector2 v) : v_(v) {}
    Any(Vector3 v) : v_(v) {}
    Any(Vector4 v) : v_(v) {}
    Any(Color c) : v_(c) {}
    Any(Quaternion q) : v_(q) {}
    Any(Object* o) {
        if (o) v_ = Ref<Object>(o);
    }
    Any(Ref<Object> o) : v_(std::move(o)) {}

    bool IsNil() const { return std::holds_alternative<std::monostate>(v_); }
    bool IsObject() const { return std::holds_alternative<Ref<Object>>(v_); }
    bool IsString() const { return std::holds_alternative<std::string>(v_); }
    // The object, or null when the value is not one or the object is gone.
    Object* object() const {
        auto* r = std::get_if<Ref<Object>>(&v_);
        return r ? r->Get() : nullptr;
    }
    // The text when the value is a string, else null.
    const std::string* string() const { return std::get_if<std::string>(&v_); }

    const Variant& variant() const { return v_; }

    friend bool operator==(const Any& a, const Any& b) { return a.v_ == b.v_; }

private:
    Variant v_;
};

}  // namespace engine::reflect
