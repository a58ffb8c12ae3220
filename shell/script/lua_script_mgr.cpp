/*
 * Owns the Lua environment and connects it to the host. The constructor publishes the instance and
 * hooks module lookup to LuaLoader, which asks the installed Loader; a Loader must therefore be
 * set before Startup can find the entry module. Startup then runs two chunks, one for the
 * constants and one for the entry module, after which host code reaches script globals through the
 * typed lookups.
 */
#include "shell/script/lua_script_mgr.h"

#include <stdexcept>

#include "engine/json/bind/bind_json.h"
#include "engine/lua/bind/bind_core.h"
#include "shell/script/game_const.h"

LuaScriptMgr::LuaScriptMgr() {
    Instance = this;
    engine::lua::RegisterEngineCore();
    luaEnv = std::make_unique<engine::lua::Env>();
    luaEnv->AddBuiltin("rapidjson", &engine::lua::OpenRapidJson);
    // The searcher reads m_Loader at each lookup, so the source can be installed or replaced after
    // construction.
    luaEnv->AddSearcher([this](const std::string& name) { return LuaLoader(name); });
}

LuaScriptMgr::~LuaScriptMgr() {
    // A newer host may have taken Instance over; destroying the older one must not clear it.
    if (Instance == this) Instance = nullptr;
}

std::optional<std::string> LuaScriptMgr::LuaLoader(const std::string& name) {
    if (!m_Loader) return std::nullopt;
    std::optional<Bytes> bytes = m_Loader(name);
    if (!bytes) return std::nullopt;
    // An empty module is still a found module: it gives an empty string, not nullopt.
    return std::string(bytes->begin(), bytes->end());
}

void LuaScriptMgr::Startup(const std::string& entryFileName) {
    // The name goes into a quoted chunk; a quote, backslash or line break would change its meaning.
    if (entryFileName.find_first_of("'\\\n\r") != std::string::npos)
        throw std::invalid_argument("entry module name '" + entryFileName + "' cannot be required");
    std::string chunk;
    chunk.reserve(512);
    chunk += "RuntimeContext = {\n";
    chunk += "APP_NAME = '" + GameConst::Name + "',\n";
    chunk += "PLATFORM_ANDROID = true,\n";
    chunk += "CHANNEL_ID = '" + GameConst::CHANNEL_ID + "',\n";
    chunk += "APP_VERSION = '" + GameConst::DefaultAppVersion + "',\n";
    chunk += "}\n";
    DoString(chunk, "chunk");
    // Taken between the two chunks, so that RuntimeContext does not count as state the scripts
    // made.
    MarkScriptBaseline();
    DoString("require '" + entryFileName + "'", "ScriptManager");
}

void LuaScriptMgr::DoString(std::string_view str, const std::string& chunkName) {
    luaEnv->DoString(str, chunkName);
}

void LuaScriptMgr::Update() {
    luaEnv->Tick();
}

std::string LuaScriptMgr::Traceback() {
    return luaEnv->Traceback();
}

void LuaScriptMgr::SeedRandom(std::uint32_t seed) {
    // The seed is unsigned, so the chunk is plain digits: 7 runs math.randomseed(7).
    DoString("math.randomseed(" + std::to_string(seed) + ")", "seed");
}

ACTION LuaScriptMgr::GetFunction(const std::string& funcName) {
    return luaEnv->GetFunction<void()>(funcName);
}
ACTION_SYSOBJECT LuaScriptMgr::GetFunctionObj(const std::string& funcName) {
    return luaEnv->GetFunction<void(const engine::reflect::Any&)>(funcName);
}
ACTION_BOOL LuaScriptMgr::GetFunctionBool(const std::string& funcName) {
    return luaEnv->GetFunction<void(bool)>(funcName);
}
ACTION_FLOAT LuaScriptMgr::GetFunctionFloat(const std::string& funcName) {
    return luaEnv->GetFunction<void(float)>(funcName);
}
ACTION_INT LuaScriptMgr::GetFunctionInt(const std::string& funcName) {
    return luaEnv->GetFunction<void(int)>(funcName);
}
ACTION_STRING LuaScriptMgr::GetFunctionString(const std::string& funcName) {
    return luaEnv->GetFunction<void(const std::string&)>(funcName);
}

void LuaScriptMgr::CallFunction(const std::string& funcName) {
    // Looked up anew on each call, so a global that scripts have since replaced is the one that
    // runs; a missing one is skipped.
    InvokeIfSet(GetFunction(funcName));
}
void LuaScriptMgr::CallFunction(const std::string& funcName, engine::Object* arg) {
    InvokeIfSet(GetFunctionObj(funcName), engine::reflect::Any(arg));
}
void LuaScriptMgr::CallFunction(const std::string& funcName, bool arg) {
    InvokeIfSet(GetFunctionBool(funcName), arg);
}
// Has a name of its own because a string literal passed to CallFunction would convert to bool and
// pick that overload.
void LuaScriptMgr::CallFunctionString(const std::string& funcName, const std::string& args) {
    InvokeIfSet(GetFunctionString(funcName), args);
}
