// LuaScriptMgr: the shell's single Lua environment. It registers the built-in JSON module, routes
// every `require` to the installed script source (Loader), defines RuntimeContext and starts the
// entry module, and lets host code look script globals up as typed callbacks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/lua/env.h"
#include "shell/script/callbacks.h"

class LuaScriptMgr : public engine::Object {
public:
    using Bytes = std::vector<std::uint8_t>;
    // A module name to the module's bytes, or nothing when the source has no such module.
    using LuaLoaderDelegate = std::function<std::optional<Bytes>(const std::string& name)>;

    static inline LuaScriptMgr* Instance = nullptr;

    LuaScriptMgr();
    ~LuaScriptMgr() override;

    const LuaLoaderDelegate& Loader() const { return m_Loader; }
    void SetLoader(LuaLoaderDelegate loader) { m_Loader = std::move(loader); }

    engine::lua::Env& Env() { return *luaEnv; }

    // Defines RuntimeContext, then requires `entryFileName`. Errors (a missing module, a failing
    // chunk) reach the caller as engine::lua::Error.
    void Startup(const std::string& entryFileName);
    void DoString(std::string_view str, const std::string& chunkName);
    // The periodic tick of the environment.
    void Update();
    std::string Traceback();

    // Seeds the scripts' math.random, so that a replayed run draws the numbers its recording drew.
    void SeedRandom(std::uint32_t seed);
    // The scripts' own state as text in a fixed order, for telling whether two runs ended alike: every
    // global the scripts made and every module they loaded (tables to their leaves, functions and host
    // objects by their kind only), then what the scripts' function gameStateDigest() returns when they
    // define one: the hook through which a game adds what its modules keep in local variables.
    std::string ScriptStateText();

    // The global as a callback of the given type, read at the moment of the call; empty when the
    // global is missing.
    ACTION GetFunction(const std::string& funcName);
    ACTION_SYSOBJECT GetFunctionObj(const std::string& funcName);
    ACTION_BOOL GetFunctionBool(const std::string& funcName);
    ACTION_FLOAT GetFunctionFloat(const std::string& funcName);
    ACTION_INT GetFunctionInt(const std::string& funcName);
    ACTION_STRING GetFunctionString(const std::string& funcName);

    template <class T>
    T GetFromLua(const std::string& key) {
        return luaEnv->GetGlobal<T>(key);
    }

    void CallFunction(const std::string& funcName);
    void CallFunction(const std::string& funcName, engine::Object* arg);
    void CallFunction(const std::string& funcName, bool arg);
    void CallFunctionString(const std::string& funcName, const std::string& args);

private:
    std::optional<std::string> LuaLoader(const std::string& name);
    // Notes what exists before the entry module runs; the rest is the scripts' own state.
    void MarkScriptBaseline();

    std::unique_ptr<engine::lua::Env> luaEnv;
    LuaLoaderDelegate m_Loader;
};
