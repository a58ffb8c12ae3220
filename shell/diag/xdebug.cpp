/*
 * Forwards log lines to the engine log and builds the text of formatted ones. LogInfoFormat turns
 * each value into a string with Text, then Format puts those strings into the placeholders. Text
 * and Format keep no state and do not log, so they can be used on their own.
 */
#include "shell/diag/xdebug.h"

#include <cctype>
#include <charconv>
#include <type_traits>
#include <variant>

#include "engine/core/log.h"

void XDebug::LogTrace(std::string_view s) {
    engine::log::Info(s);
}
void XDebug::LogInfo(std::string_view s) {
    engine::log::Info(s);
}
void XDebug::LogInfoFormat(std::string_view format, const std::vector<engine::reflect::Any>& args) {
    if (!engine::log::Enabled(engine::log::Level::Info)) return;  // nothing to format for
    std::vector<std::string> texts;
    texts.reserve(args.size());
    for (const auto& a : args) texts.push_back(Text(a));
    engine::log::Info(Format(format, texts));
}

namespace {

// The shortest form of a double takes at most 24 characters, so the buffer holds every value.
// to_chars writes no terminator, which is why the string is built from both ends.
std::string Number(double d) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
    return ec == std::errc() ? std::string(buf, end) : std::string("nan");
}

template <class V>
std::string Components(const V& v, int n) {
    // Each component is widened to double before printing: a float 0.5 reads "0.5", but a float
    // 0.1 reads "0.10000000149011612".
    std::string out = "(";
    for (int i = 0; i < n; ++i) out += (i ? ", " : "") + Number(static_cast<double>(v[i]));
    return out + ")";
}

}  // namespace

std::string XDebug::Text(const engine::reflect::Any& value) {
    using engine::reflect::Any;
    return std::visit(
        [](const auto& v) -> std::string {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate>) {
                return "";
            } else if constexpr (std::is_same_v<V, bool>) {
                return v ? "true" : "false";
            } else if constexpr (std::is_same_v<V, std::int64_t>) {
                return std::to_string(v);
            } else if constexpr (std::is_same_v<V, double>) {
                return Number(v);
            } else if constexpr (std::is_same_v<V, std::string>) {
                return v;
            } else if constexpr (std::is_same_v<V, Any::Color>) {
                return Components(v.rgba, 4);
            } else if constexpr (std::is_same_v<V, engine::Quaternion>) {
                // Components reads by index, so the parts are laid out in an array, with w last.
                const float xyzw[4] = {v.x, v.y, v.z, v.w};
                return Components(xyzw, 4);
            } else if constexpr (std::is_same_v<V, engine::Ref<engine::Object>>) {
                return v ? v->Name() : "";
            } else {
                // Every remaining alternative must have a static length() and an index operator; a
                // new kind of value without them needs its own branch above, or this does not
                // compile.
                return Components(v, V::length());
            }
        },
        value.variant());
}

// Goes out at error level, the same as LogException, despite the name.
void XDebug::LogDebugException(std::string_view s) {
    engine::log::Error(s);
}
void XDebug::LogWarning(std::string_view s) {
    engine::log::Warning(s);
}
void XDebug::LogError(std::string_view s) {
    engine::log::Error(s);
}
void XDebug::LogException(std::string_view s) {
    engine::log::Error(s);
}

void XDebug::BegMetric(std::string_view) {}
void XDebug::PeekMetric(std::string_view, std::string_view, std::string_view, std::string_view) {}
void XDebug::EndMetric(std::string_view, std::string_view, std::string_view) {}
void XDebug::LogDataString(std::string_view, std::string_view, std::string_view, std::string_view) {}

std::string XDebug::Format(std::string_view format, const std::vector<std::string>& args) {
    std::string out;
    out.reserve(format.size() + 16);
    for (std::size_t i = 0; i < format.size();) {
        if (format[i] == '{') {
            std::size_t j = i + 1;
            while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j]))) ++j;
            // Needs at least one digit and a closing brace. The limit of nine digits keeps the
            // number at 999999999 or less, so stoul cannot overflow; "{}" and "{1234567890}" stay
            // as text.
            if (j > i + 1 && j < format.size() && format[j] == '}' && j - i - 1 <= 9) {
                std::size_t index = std::stoul(std::string(format.substr(i + 1, j - i - 1)));
                if (index < args.size()) {
                    // The scan goes on after the placeholder and never rereads inserted text, so
                    // an argument that itself contains "{1}" is kept literally.
                    out += args[index];
                    i = j + 1;
                    continue;
                }
            }
        }
        // Copies one character only, so a brace that opens no placeholder does not hide the next
        // one: "{{0}" with "x" gives "{x".
        out += format[i++];
    }
    return out;
}
