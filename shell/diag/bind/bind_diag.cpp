/*
 * Describes the frame meter and the logging facade to the script registry. Each XDebug entry is a
 * thin lambda that forwards its arguments unchanged, so levels and formatting are decided in
 * XDebug alone. The engine's UI types go in first, then a check lets a repeated call leave early.
 */
#include "shell/diag/bind/bind_diag.h"

#include <string>
#include <vector>

#include "engine/lua/bind.h"
#include "engine/ui/bind/bind_ui.h"
#include "engine/ui/text.h"
#include "shell/diag/fps_updater.h"
#include "shell/diag/xdebug.h"

void RegisterShellDiag() {
    // Comes before the check below, so it runs on every call, also when the rest is already
    // registered.
    engine::lua::RegisterEngineUi();  // the meter's text
    // FpsUpdater stands for the whole set: it is the first class registered here, so a later call
    // that finds it skips XDebug as well.
    if (engine::reflect::Registry::Global().Has<FpsUpdater>()) return;

    // Only fpsText is added to what Behaviour offers scripts; Awake, Update and Reading are not
    // bound here.
    engine::lua::Class<FpsUpdater, engine::Behaviour>("FpsUpdater")
        .Doc("The frame meter: writes the smoothed frame rate into its text.")
        .Field("fpsText", &FpsUpdater::fpsText);

    using engine::reflect::Any;
    using engine::reflect::VarArgs;
    // Strings are taken as views: a call whose level is filtered out copies nothing.
    engine::lua::Class<XDebug>("XDebug")
        .PrebuiltMembers()
        .Doc(
            "The logging facade: trace and info at information level, warning, error and exceptions at error "
            "level.")
        .Static("LogTrace", [](std::string_view s) { XDebug::LogTrace(s); })
        .Params({"logStr"})
        .Static("LogInfo", [](std::string_view s) { XDebug::LogInfo(s); })
        .Params({"logStr"})
        .Static("LogInfoFormat",
                [](std::string_view format, VarArgs<Any> args) {
                    // The cast gives LogInfoFormat the list type it takes. The values are still
                    // unformatted at this point, since their text is made only after the level
                    // check there. A format of "{0}/{1}" with 3 and nil logs "3/".
                    XDebug::LogInfoFormat(format, static_cast<const std::vector<Any>&>(args));
                })
        .Params({"format", "args"})
        .Doc(
            "format with {0}, {1}, ... replaced by the values after it: nil as nothing, booleans, numbers, "
            "strings, "
            "vectors, objects by their name.")
        .Static("LogDebugException", [](std::string_view s) { XDebug::LogDebugException(s); })
        .Params({"logStr"})
        .Static("LogWarning", [](std::string_view s) { XDebug::LogWarning(s); })
        .Params({"logStr"})
        .Static("LogError", [](std::string_view s) { XDebug::LogError(s); })
        .Params({"logStr"})
        .Static("LogException", [](std::string_view s) { XDebug::LogException(s); })
        .Params({"logStr"})
        .Static("BegMetric", [](std::string_view key) { XDebug::BegMetric(key); })
        .Params({"key"})
        .Doc("Does nothing.")
        .Static("PeekMetric",
                [](std::string_view subKey, std::string_view key, std::string_view userdata,
                   std::string_view bucket) { XDebug::PeekMetric(subKey, key, userdata, bucket); })
        .Params({"subKey", "key", "userdata", "bucket"})
        .Doc("Does nothing.")
        .Static("EndMetric", [](std::string_view key, std::string_view userdata,
                                std::string_view bucket) { XDebug::EndMetric(key, userdata, bucket); })
        .Params({"key", "userdata", "bucket"})
        .Doc("Does nothing.")
        .Static("LogDataString",
                [](std::string_view key, std::string_view value, std::string_view userdata,
                   std::string_view bucket) { XDebug::LogDataString(key, value, userdata, bucket); })
        .Params({"key", "value", "userdata", "bucket"})
        .Doc("Does nothing.");
}
