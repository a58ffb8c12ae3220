// XDebug: the shell's logging facade. It writes the text unchanged to the engine log at the level of
// the operation; the channel constants are for callers that want to tag their own lines. The metric
// operations are part of the interface and do nothing.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/reflect/any.h"

class XDebug {
public:
    static inline const std::string CHANNEL_MAIN = "[main]:";
    static inline const std::string CHANNEL_DYNAMIC = "[dyn]:";
    static inline const std::string CHANNEL_LUA = "[lua]:";
    static inline const std::string CHANNEL_COMMON = "[com]:";
    static inline const std::string CHANNEL_NET = "[net]:";
    static inline const std::string CHANNEL_PAYMENT = "[pay]:";
    static inline const std::string CHANNEL_LOGIN = "[login]:";

    static void LogTrace(std::string_view logStr);
    static void LogInfo(std::string_view logStr);
    // `format` with {0}, {1}, ... replaced by the matching element of `args`, each written as Text writes
    // it. A placeholder without a matching element, or one that is not a number in braces, stays as written.
    static void LogInfoFormat(std::string_view format, const std::vector<engine::reflect::Any>& args);
    static void LogDebugException(std::string_view logStr);
    static void LogWarning(std::string_view logStr);
    static void LogError(std::string_view logStr);
    static void LogException(std::string_view logStr);

    static void BegMetric(std::string_view key);
    static void PeekMetric(std::string_view subKey, std::string_view key, std::string_view userdata,
                           std::string_view bucket);
    static void EndMetric(std::string_view key, std::string_view userdata, std::string_view bucket);
    static void LogDataString(std::string_view key, std::string_view value, std::string_view userdata,
                              std::string_view bucket);

    // The text LogInfoFormat writes.
    static std::string Format(std::string_view format, const std::vector<std::string>& args);
    // A value as LogInfoFormat writes it: nothing for nil (and a destroyed object), "true" or "false",
    // whole numbers in decimal, other numbers in the shortest form that reads back the same, strings as
    // they are, vectors as "(x, y, z)", an object by its name.
    static std::string Text(const engine::reflect::Any& value);
};
