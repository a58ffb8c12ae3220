// The script calls a game makes every frame, through the shell's registrations, against hand-written
// Lua C API functions doing the same work on the same objects, in the same run:
//   BM_LevelObjState_*   obj.State on a level object
//   BM_LevelGenFields_*  gen.genCount + gen.layerMask on the generator
//   BM_PlayEffect_*      player:StopEffect(player:PlayEffect("sound/click", true))
//   BM_LogInfo_*         XDebug.LogInfo("frame") with information lines filtered out of the log
//   BM_Position_*        t.position = t.position + step on a transform
// "Binding" is what scripts run; "CApi" is a userdata holding a weak handle to the same object (so it
// checks liveness as the binding must), whose C __index and __newindex compare the member name with
// strcmp, with methods in a table that check their arguments as strictly as the binding does; the
// value conversions are the binding's own (a Vector3 is the same script value both ways). "per_call" is one
// loop body's time, "new/call" the C++ heap allocations of one (PlayEffect allocates by itself: compare the
// two figures, not with zero).
//
// By-name access of the classes that are not prebuilt (MainCityClick, here), against a prebuilt member:
//   BM_ByName_Field     city.layerMask, found in the registration on first use and kept since
//   BM_Prebuilt_Field   gen.layerMask, in the member table from the start
//   BM_ByName_Miss      city.NoSuch, a name that is no member: searched in the registration every time
//
// Wall-clock times move with the machine's load; bench/lua/instructions.py gives instructions per call
// and the ratios from a callgrind profile of this program as well.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include <lua.hpp>

#include "bench/alloc_count.h"
#include "bench/lua_loop.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/lua/bind/bind_core.h"
#include "engine/lua/env.h"
#include "engine/lua/stack.h"
#include "shell/audio/audio_player.h"
#include "shell/audio/bind/bind_audio.h"
#include "shell/diag/bind/bind_diag.h"
#include "shell/diag/xdebug.h"
#include "shell/level/bind/bind_level.h"
#include "shell/level/level_gen.h"
#include "shell/level/level_obj.h"
#include "shell/level/main_city_click.h"

namespace {

constexpr int kCalls = 1000;

// --- the hand-written baseline
template <class T>
struct RawBox {
    engine::Ref<T> ref;
};

template <class T>
T* CheckRaw(lua_State* L, const char* meta) {
    T* t = static_cast<RawBox<T>*>(luaL_checkudata(L, 1, meta))->ref.Get();
    if (!t) luaL_error(L, "attempt to use a destroyed object");
    return t;
}

// Methods in a table beside the fields: __index looks the name up there when no field matches.
int MethodOf(lua_State* L) {
    lua_getmetatable(L, 1);
    lua_getfield(L, -1, "methods");
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    return 1;
}

const char* kRawLevelObj = "RawLevelObj";
int RawLevelObjIndex(lua_State* L) {
    LevelObj* o = CheckRaw<LevelObj>(L, kRawLevelObj);
    if (std::strcmp(luaL_checkstring(L, 2), "State") == 0) {
        lua_pushinteger(L, static_cast<lua_Integer>(o->State()));
        return 1;
    }
    return MethodOf(L);
}

const char* kRawLevelGen = "RawLevelGen";
int RawLevelGenIndex(lua_State* L) {
    LevelGen* g = CheckRaw<LevelGen>(L, kRawLevelGen);
    const char* k = luaL_checkstring(L, 2);
    if (std::strcmp(k, "genCount") == 0) {
        lua_pushinteger(L, g->genCount);
        return 1;
    }
    if (std::strcmp(k, "layerMask") == 0) {
        lua_pushinteger(L, g->layerMask);
        return 1;
    }
    return MethodOf(L);
}

const char* kRawAudio = "RawAudioPlayer";
int RawAudioIndex(lua_State* L) {
    CheckRaw<AudioPlayer>(L, kRawAudio);
    return MethodOf(L);
}
// The methods check what the binding checks: the count of arguments and their exact types (a number is
// no clip key, an effect number is a whole number in range).
int RawPlayEffect(lua_State* L) {
    AudioPlayer* p = CheckRaw<AudioPlayer>(L, kRawAudio);
    const int n = lua_gettop(L);
    if (n < 2 || n > 3 || lua_type(L, 2) != LUA_TSTRING || (n == 3 && lua_type(L, 3) != LUA_TBOOLEAN))
        return luaL_error(L, "invalid arguments to PlayEffect!");
    std::size_t len = 0;
    const char* clip = lua_tolstring(L, 2, &len);
    lua_pushinteger(L, p->PlayEffect(std::string(clip, len), n == 3 && lua_toboolean(L, 3)));
    return 1;
}
int RawStopEffect(lua_State* L) {
    AudioPlayer* p = CheckRaw<AudioPlayer>(L, kRawAudio);
    lua_Integer id = 0;
    if (lua_gettop(L) != 2 || !lua_isinteger(L, 2) || (id = lua_tointeger(L, 2)) < 0 || id > 0xFFFFFFFF)
        return luaL_error(L, "invalid arguments to StopEffect!");
    p->StopEffect(static_cast<std::uint32_t>(id));
    return 0;
}

int RawLogInfo(lua_State* L) {
    if (lua_gettop(L) != 1 || lua_type(L, 1) != LUA_TSTRING)
        return luaL_error(L, "invalid arguments to LogInfo!");
    std::size_t n = 0;
    const char* s = lua_tolstring(L, 1, &n);
    XDebug::LogInfo(std::string_view(s, n));
    return 0;
}

const char* kRawTransform = "RawTransform";
int RawTransformIndex(lua_State* L) {
    engine::Transform* t = CheckRaw<engine::Transform>(L, kRawTransform);
    if (std::strcmp(luaL_checkstring(L, 2), "position") == 0) {
        engine::lua::Push(L, t->position());
        return 1;
    }
    return MethodOf(L);
}
int RawTransformNewIndex(lua_State* L) {
    engine::Transform* t = CheckRaw<engine::Transform>(L, kRawTransform);
    if (std::strcmp(luaL_checkstring(L, 2), "position") == 0) {
        if (!engine::lua::Stack<engine::Vector3>::Is(L, 3)) return luaL_error(L, "invalid value");
        t->SetPosition(engine::lua::Stack<engine::Vector3>::Get(L, 3));
        return 0;
    }
    return luaL_error(L, "no field %s", lua_tostring(L, 2));
}

template <class T>
void PushRaw(lua_State* L, T* obj, const char* meta, lua_CFunction index, lua_CFunction newIndex,
             const luaL_Reg* methods) {
    new (lua_newuserdatauv(L, sizeof(RawBox<T>), 0)) RawBox<T>{engine::Ref<T>(obj)};
    luaL_newmetatable(L, meta);
    lua_pushcfunction(L, index);
    lua_setfield(L, -2, "__index");
    if (newIndex) {
        lua_pushcfunction(L, newIndex);
        lua_setfield(L, -2, "__newindex");
    }
    lua_newtable(L);
    if (methods) luaL_setfuncs(L, methods, 0);
    lua_setfield(L, -2, "methods");
    lua_setmetatable(L, -2);
}

struct Fixture {
    engine::Engine e;
    std::unique_ptr<engine::lua::Env> env;
    lua_State* L = nullptr;
    LevelObj* obj = nullptr;
    LevelGen* gen = nullptr;
    AudioPlayer* player = nullptr;
    MainCityClick* city = nullptr;
    engine::Transform* transform = nullptr;

    Fixture() {
        engine::lua::RegisterEngineCore();
        RegisterShellLevel();
        RegisterShellAudio();
        RegisterShellDiag();
        obj = engine::GameObject::Create("Piece")->AddComponent<LevelObj>();
        gen = engine::GameObject::Create("LevelGen")->AddComponent<LevelGen>();
        city = engine::GameObject::Create("City")->AddComponent<MainCityClick>();
        player = engine::GameObject::Create("Audio")->AddComponent<AudioPlayer>();
        // Loads that never finish: an effect is stopped while its clip "loads", so both runs pool the
        // same source again at once and neither plays anything.
        player->clipLoader = [](const std::string&, AudioClipDone) {};
        player->Init();
        transform = engine::GameObject::Create("Mover")->transform();
        e.Step(0.02f);  // Awake and Start behind them

        env = std::make_unique<engine::lua::Env>();
        L = env->state();
        SetObject("obj", obj);
        SetObject("gen", gen);
        SetObject("player", player);
        SetObject("city", city);
        SetObject("t", transform);

        PushRaw(L, obj, kRawLevelObj, &RawLevelObjIndex, nullptr, nullptr);
        lua_setglobal(L, "rawObj");
        PushRaw(L, gen, kRawLevelGen, &RawLevelGenIndex, nullptr, nullptr);
        lua_setglobal(L, "rawGen");
        const luaL_Reg audio[] = {
            {"PlayEffect", &RawPlayEffect}, {"StopEffect", &RawStopEffect}, {nullptr, nullptr}};
        PushRaw(L, player, kRawAudio, &RawAudioIndex, nullptr, audio);
        lua_setglobal(L, "rawPlayer");
        PushRaw(L, transform, kRawTransform, &RawTransformIndex, &RawTransformNewIndex, nullptr);
        lua_setglobal(L, "rawT");
        lua_createtable(L, 0, 1);
        lua_pushcfunction(L, &RawLogInfo);
        lua_setfield(L, -2, "LogInfo");
        lua_setglobal(L, "RawXDebug");

        // First touches: the class tables, and the by-name member found and kept.
        env->DoString("step = engine.Vector3(0, 0, 0); local _ = XDebug.LogInfo, city.layerMask, obj.State",
                      "warm");
    }
    template <class T>
    void SetObject(const char* name, T* o) {
        engine::lua::Push(L, o);
        lua_setglobal(L, name);
    }
};

Fixture& F() {
    static Fixture f;
    return f;
}

void RunLuaLoop(benchmark::State& state, const char* body) {
    Fixture& f = F();
    const int ref = bench::CompileLoop(f.L, body);
    bench::RunLoop(f.L, ref, kCalls);  // the first run's one-time work (a pool's growth) is not timed
    lua_gc(f.L, LUA_GCCOLLECT);
    const bench::HeapReading before = bench::ReadHeap();
    for (auto _ : state) bench::RunLoop(f.L, ref, kCalls);
    const bench::HeapReading after = bench::ReadHeap();
    state.counters["per_call"] = benchmark::Counter(
        kCalls, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["new/call"] = static_cast<double>(after.allocations - before.allocations) /
                                 (static_cast<double>(state.iterations()) * kCalls);
    luaL_unref(f.L, LUA_REGISTRYINDEX, ref);
}

void BM_LevelObjState_Binding(benchmark::State& s) {
    RunLuaLoop(s, "local x = obj.State");
}
void BM_LevelObjState_CApi(benchmark::State& s) {
    RunLuaLoop(s, "local x = rawObj.State");
}
void BM_LevelGenFields_Binding(benchmark::State& s) {
    RunLuaLoop(s, "local x = gen.genCount + gen.layerMask");
}
void BM_LevelGenFields_CApi(benchmark::State& s) {
    RunLuaLoop(s, "local x = rawGen.genCount + rawGen.layerMask");
}
void BM_PlayEffect_Binding(benchmark::State& s) {
    RunLuaLoop(s, "player:StopEffect(player:PlayEffect('sound/click', true))");
}
void BM_PlayEffect_CApi(benchmark::State& s) {
    RunLuaLoop(s, "rawPlayer:StopEffect(rawPlayer:PlayEffect('sound/click', true))");
}
// Information lines filtered out, as a release build may run.
template <bool kBinding>
void LogInfoFiltered(benchmark::State& s) {
    engine::log::SetMinLevel(engine::log::Level::Warning);
    RunLuaLoop(s, kBinding ? "XDebug.LogInfo('frame')" : "RawXDebug.LogInfo('frame')");
    engine::log::SetMinLevel(engine::log::Level::Info);
}
void BM_LogInfo_Binding(benchmark::State& s) {
    LogInfoFiltered<true>(s);
}
void BM_LogInfo_CApi(benchmark::State& s) {
    LogInfoFiltered<false>(s);
}
void BM_Position_Binding(benchmark::State& s) {
    RunLuaLoop(s, "t.position = t.position + step");
}
void BM_Position_CApi(benchmark::State& s) {
    RunLuaLoop(s, "rawT.position = rawT.position + step");
}
void BM_ByName_Field(benchmark::State& s) {
    RunLuaLoop(s, "local x = city.layerMask");
}
void BM_Prebuilt_Field(benchmark::State& s) {
    RunLuaLoop(s, "local x = gen.layerMask");
}
void BM_ByName_Miss(benchmark::State& s) {
    RunLuaLoop(s, "local x = city.NoSuch");
}

}  // namespace

BENCHMARK(BM_LevelObjState_Binding);
BENCHMARK(BM_LevelObjState_CApi);
BENCHMARK(BM_LevelGenFields_Binding);
BENCHMARK(BM_LevelGenFields_CApi);
BENCHMARK(BM_PlayEffect_Binding);
BENCHMARK(BM_PlayEffect_CApi);
BENCHMARK(BM_LogInfo_Binding);
BENCHMARK(BM_LogInfo_CApi);
BENCHMARK(BM_Position_Binding);
BENCHMARK(BM_Position_CApi);
BENCHMARK(BM_ByName_Field);
BENCHMARK(BM_Prebuilt_Field);
BENCHMARK(BM_ByName_Miss);
BENCHMARK_MAIN();
