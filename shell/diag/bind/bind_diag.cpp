#include "shell/diag/bind/bind_diag.h"

#include <string>
#include <vector>

#include "engine/lua/bind.h"
#include "engine/ui/bind/bind_ui.h"
#include "engine/ui/text.h"
#include "shell/diag/fps_updater.h"
#include "shell/diag/xdebug.h"

void RegisterShellDiag() {
    engine::lua::RegisterEngineUi();  // the meter's text
    if (engine::reflect::Registry::Global().Has<FpsUpdater>()) return;

    engine::lua::Class<FpsUpdater, engine::Behaviour>("FpsUpdater").Field("fpsText", &FpsUpdater::fpsText);

    using engine::reflect::VarArgs;
    engine::lua::Class<XDebug>("XDebug")
        .Static("LogTrace", [](std::string s) { XDebug::LogTrace(s); })
        .Static("LogInfo", [](std::string s) { XDebug::LogInfo(s); })
        .Static("LogInfoFormat",
                [](std::string format, VarArgs<std::string> args) {
                    XDebug::LogInfoFormat(format, std::vector<std::string>(args.begin(), args.end()));
                })
        .Static("LogDebugException", [](std::string s) { XDebug::LogDebugException(s); })
        .Static("LogWarning", [](std::string s) { XDebug::LogWarning(s); })
        .Static("LogError", [](std::string s) { XDebug::LogError(s); })
        .Static("LogException", [](std::string s) { XDebug::LogException(s); });
}
