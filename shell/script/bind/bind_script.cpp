/*
 * Exposes the script host, the lifecycle bridge and the build constants to Lua by describing them
 * in the engine's type registry. The engine's core types are registered first, then the callback
 * type names, then the three classes, each as a chain in which Params and Doc follow the entry
 * they describe. Calls that scripts make on the host go straight to its methods, or through small
 * lambdas where a template or an overload has to be pinned down.
 */
#include "shell/script/bind/bind_script.h"

#include <string>

#include "engine/lua/bind.h"
#include "engine/lua/bind/bind_core.h"
#include "engine/lua/function.h"
#include "engine/lua/globals.h"
#include "shell/script/callback_names.h"
#include "shell/script/game_const.h"
#include "shell/script/lua_script_mgr.h"
#include "shell/script/script.h"

void RegisterShellScript() {
    engine::lua::RegisterEngineCore();
    // LuaScriptMgr stands for the whole set here: once it is in the registry, a repeated call
    // returns without registering any of the three classes again.
    if (engine::reflect::Registry::Global().Has<LuaScriptMgr>()) return;
    // Comes before the classes because the GetFunction family below returns these callback types.
    RegisterCallbackTypeNames();

    using engine::reflect::Any;
    // Instance is bound by its address, so no host has to exist yet at this point. GetFromLua is a
    // template and has no single address; its lambda fixes the result type to Any. The
    // CallFunction lambdas each choose one overload, and the one taking Any looks the global up
    // through GetFunctionObj and skips the call when it is missing.
    engine::lua::Class<LuaScriptMgr, engine::Object>("LuaScriptMgr")
        .Doc("The shell's Lua environment: globals looked up as callbacks, chunks run, the periodic tick.")
        .Static("Instance", &LuaScriptMgr::Instance)
        .Method("Startup", &LuaScriptMgr::Startup)
        .Params({"entryFileName"})
        .Doc("Defines RuntimeContext, then requires the module entryFileName.")
        .Method("DoString", &LuaScriptMgr::DoString)
        .Params({"str", "chunkName"})
        .Doc("Runs str as one chunk named chunkName; its error reaches the caller.")
        .Method("Update", &LuaScriptMgr::Update)
        .Doc("The periodic tick: releases what the host dropped and checks the objects scripts hold.")
        .Method("Traceback", &LuaScriptMgr::Traceback)
        .Doc("The current Lua call stack as text.")
        .Method("GetFunction", &LuaScriptMgr::GetFunction)
        .Params({"funcName"})
        .Doc("The global as a callback without arguments (nil when there is none).")
        .Method("GetFunctionObj", &LuaScriptMgr::GetFunctionObj)
        .Params({"funcName"})
        .Method("GetFunctionBool", &LuaScriptMgr::GetFunctionBool)
        .Params({"funcName"})
        .Method("GetFunctionFloat", &LuaScriptMgr::GetFunctionFloat)
        .Params({"funcName"})
        .Method("GetFunctionInt", &LuaScriptMgr::GetFunctionInt)
        .Params({"funcName"})
        .Method("GetFunctionString", &LuaScriptMgr::GetFunctionString)
        .Params({"funcName"})
        .Method("GetFromLua", [](LuaScriptMgr& m, const std::string& key) { return m.GetFromLua<Any>(key); })
        .Params({"key"})
        .Doc("The global key as a host value (an error for a table or a function).")
        .Method("CallFunction",
                [](LuaScriptMgr& m, const std::string& funcName) { m.CallFunction(funcName); })
        .Params({"funcName"})
        .Doc("Looks the global up now and calls it.")
        .Method("CallFunction",
                [](LuaScriptMgr& m, const std::string& funcName, bool arg) { m.CallFunction(funcName, arg); })
        .Params({"funcName", "arg"})
        .Method("CallFunction", [](LuaScriptMgr& m, const std::string& funcName,
                                   const Any& arg) { InvokeIfSet(m.GetFunctionObj(funcName), arg); })
        .Params({"funcName", "arg"})
        .Doc("The same with any host object.")
        .Method("CallFunctionString", &LuaScriptMgr::CallFunctionString)
        .Params({"funcName", "args"});

    // The lifecycle bridge has nothing public; registered so that a scene or prefab can carry it.
    engine::lua::Class<Script, engine::Behaviour>("Script").Doc(
        "The lifecycle bridge: starts the entry module when added, then forwards the engine's moments.");

    // GameConst has a deleted constructor, so scripts get its static values and no way to make an
    // instance.
    engine::lua::Class<GameConst>("GameConst")
        .Doc("The build constants, which scripts also find in RuntimeContext.")
        .Static("Name", &GameConst::Name)
        .Static("CHANNEL_ID", &GameConst::CHANNEL_ID)
        .Doc("The distribution-channel code, two lower-case letters.")
        .Static("DefaultAppVersion", &GameConst::DefaultAppVersion);
}
