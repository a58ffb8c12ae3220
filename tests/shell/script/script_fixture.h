// An engine and the script host with an in-memory script source.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "shell/script/lua_script_mgr.h"

class ScriptHostTest : public ::testing::Test {
protected:
    ScriptHostTest() {
        host = std::make_unique<LuaScriptMgr>();
        host->SetLoader([this](const std::string& name) -> std::optional<LuaScriptMgr::Bytes> {
            asked.push_back(name);
            auto it = modules.find(name);
            if (it == modules.end()) return std::nullopt;
            return LuaScriptMgr::Bytes(it->second.begin(), it->second.end());
        });
    }

    // The global `log` table of the scripts, joined with spaces.
    std::string Log() {
        host->DoString("__joined = table.concat(log or {}, ' ')", "t");
        return host->GetFromLua<std::string>("__joined");
    }

    engine::Engine engine;
    std::unique_ptr<LuaScriptMgr> host;
    std::map<std::string, std::string> modules;
    std::vector<std::string> asked;
};
