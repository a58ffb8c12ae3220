#include "shell/diag/xdebug.h"

#include <cctype>

#include "engine/core/log.h"

void XDebug::LogTrace(std::string_view s) {
    engine::log::Info(s);
}
void XDebug::LogInfo(std::string_view s) {
    engine::log::Info(s);
}
void XDebug::LogInfoFormat(std::string_view format, const std::vector<std::string>& args) {
    engine::log::Info(Format(format, args));
}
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
            if (j > i + 1 && j < format.size() && format[j] == '}' && j - i - 1 <= 9) {
                std::size_t index = std::stoul(std::string(format.substr(i + 1, j - i - 1)));
                if (index < args.size()) {
                    out += args[index];
                    i = j + 1;
                    continue;
                }
            }
        }
        out += format[i++];
    }
    return out;
}
