// The default value of an optional argument as a script would write it ("false", "0.5", "\"GameObject\"",
// "Vector3(0, 1, 0)", "nil"), for the documentation a registration records.
#pragma once

#include <charconv>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine::reflect {

// The shortest text that reads back as the same number of its own precision (0.1f gives "0.1"); an
// infinity as Lua names it.
template <class F>
std::string NumberDefaultText(F d) {
    if (d == std::numeric_limits<F>::infinity()) return "math.huge";
    if (d == -std::numeric_limits<F>::infinity()) return "-math.huge";
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

inline std::string QuotedDefaultText(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\%03d", static_cast<unsigned char>(c));
            out += esc;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

template <class T>
std::string DefaultText(const T& v) {
    using B = std::remove_cv_t<T>;
    if constexpr (std::is_same_v<B, bool>) {
        return v ? "true" : "false";
    } else if constexpr (std::is_enum_v<B>) {
        return std::to_string(static_cast<long long>(v));
    } else if constexpr (std::is_integral_v<B>) {
        return std::to_string(v);
    } else if constexpr (std::is_floating_point_v<B>) {
        return NumberDefaultText(v);
    } else if constexpr (std::is_convertible_v<const B&, std::string_view>) {
        return QuotedDefaultText(std::string_view(v));
    } else if constexpr (std::is_same_v<B, std::nullptr_t>) {
        return "nil";
    } else if constexpr (std::is_same_v<B, Vector2> || std::is_same_v<B, Vector3> ||
                         std::is_same_v<B, Vector4>) {
        std::string out = "Vector" + std::to_string(B::length()) + "(";
        for (int i = 0; i < B::length(); ++i) out += (i ? ", " : "") + NumberDefaultText(v[i]);
        return out + ")";
    } else if constexpr (std::is_same_v<B, Quaternion>) {
        return "Quaternion(" + NumberDefaultText(v.x) + ", " + NumberDefaultText(v.y) + ", " +
               NumberDefaultText(v.z) + ", " + NumberDefaultText(v.w) + ")";
    } else if constexpr (requires { static_cast<bool>(v); }) {
        // Handles, pointers and callbacks: only their empty value makes sense as a default.
        return static_cast<bool>(v) ? "(set)" : "nil";
    } else if constexpr (requires { v.empty(); }) {
        return v.empty() ? "{}" : "(list)";
    } else {
        return "(default)";
    }
}

}  // namespace engine::reflect
