// Registers the script host (LuaScriptMgr) and the build constants (GameConst) for scripts.
#pragma once

void RegisterShellScript();
