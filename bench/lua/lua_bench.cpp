// The binding layer against hand-written Lua C API code doing the same work, in the same run:
//   BM_MemberCall_*     obj:Add(i, 2) through the binding vs a hand-written method on a userdata
//   BM_FreeCall_*       Bench.Mul(i, 2) (a static made of a lambda; BindingFnPtr: of a function
//                       pointer) vs a plain lua_CFunction: as a global, as a field of a table (looked
//                       up like the class table) and, in the table, with the binding's strict arity
//                       and type checks
//   BM_Property_*       o.value = o.value + 1 vs hand-written __index/__newindex
//   BM_ActionFloat_*    C++ calling a Lua function through a looked-up ACTION_FLOAT vs raw lua_pcall,
//                       alone and with a traceback handler pushed per call and a stack check (what
//                       a callback nested inside another callback costs)
//   BM_Construct_*      Bench() from Lua, the object owned by its script value, vs a hand-written
//                       callable table building the object inside a userdata with a __gc; the
//                       collection of the garbage both make is part of the time
//   BM_Vector3Crossing  a Vector3 from Lua to a C++ method and back
// Each Lua-side benchmark runs a loop of kCalls calls per iteration; "per_call" is the time of one.
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <memory>
#include <new>

#include <lua.hpp>

#include "bench/lua_loop.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/lua/bind.h"
#include "engine/lua/env.h"
#include "engine/lua/globals.h"

namespace {

constexpr int kCalls = 1000;

struct Bench : engine::Object {
    double acc = 0;
    double value = 0;
    double Add(double a, double b) { return acc += a * b; }
    double Value() const { return value; }
    void SetValue(double v) { value = v; }
    engine::Vector3 Echo(engine::Vector3 v) const { return v * 2.0f; }
};

double MulFn(double a, double b) {
    return a * b;
}

void Register() {
    if (engine::reflect::Registry::Global().Has<Bench>()) return;
    engine::lua::Class<Bench>("Bench")
        .Constructor<>()
        .Method("Add", &Bench::Add)
        .Method("Echo", &Bench::Echo)
        .Property("value", &Bench::Value, &Bench::SetValue)
        .Static("Mul", [](double a, double b) { return a * b; })
        .Static("MulFn", &MulFn);
}

// --- the hand-written baseline: a userdata holding a pointer, methods in a table, fields by strcmp
const char* kRawMeta = "RawBench";
Bench* CheckRaw(lua_State* L) {
    return *static_cast<Bench**>(luaL_checkudata(L, 1, kRawMeta));
}
int RawAdd(lua_State* L) {
    Bench* b = CheckRaw(L);
    lua_pushnumber(L, b->Add(luaL_checknumber(L, 2), luaL_checknumber(L, 3)));
    return 1;
}
// The usual hand-written method binding: __index is the methods table itself.
const char* kRawMethodMeta = "RawBenchMethods";
int RawMethodAdd(lua_State* L) {
    Bench* b = *static_cast<Bench**>(luaL_checkudata(L, 1, kRawMethodMeta));
    lua_pushnumber(L, b->Add(luaL_checknumber(L, 2), luaL_checknumber(L, 3)));
    return 1;
}
int RawMul(lua_State* L) {
    lua_pushnumber(L, luaL_checknumber(L, 1) * luaL_checknumber(L, 2));
    return 1;
}
// RawMul with the binding's checks: exactly two arguments, both numbers (a numeric string is not).
int RawStrictMul(lua_State* L) {
    if (lua_gettop(L) != 2 || lua_type(L, 1) != LUA_TNUMBER || lua_type(L, 2) != LUA_TNUMBER)
        return luaL_error(L, "invalid arguments to Mul!");
    lua_pushnumber(L, lua_tonumber(L, 1) * lua_tonumber(L, 2));
    return 1;
}
// A hand-written owned object: the object lives in the userdata, its metatable is the closure's
// upvalue (no registry lookup), __gc runs the destructor.
int RawNew(lua_State* L) {
    new (lua_newuserdatauv(L, sizeof(Bench), 0)) Bench();
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_setmetatable(L, -2);
    return 1;
}
int RawGc(lua_State* L) {
    static_cast<Bench*>(lua_touserdata(L, 1))->~Bench();
    return 0;
}
int RawNewPtr(lua_State* L) {
    *static_cast<Bench**>(lua_newuserdatauv(L, sizeof(Bench*), 0)) = new Bench();
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_setmetatable(L, -2);
    return 1;
}
int RawGcPtr(lua_State* L) {
    delete *static_cast<Bench**>(lua_touserdata(L, 1));
    return 0;
}
// Makes the table on top callable as `make`, whose upvalue is the objects' metatable (with `gc`).
void MakeCallable(lua_State* L, lua_CFunction make, lua_CFunction gc) {
    lua_createtable(L, 0, 1);
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, gc);
    lua_setfield(L, -2, "__gc");
    lua_pushcclosure(L, make, 1);
    lua_setfield(L, -2, "__call");
    lua_setmetatable(L, -2);
}
int RawIndex(lua_State* L) {
    Bench* b = CheckRaw(L);
    const char* k = luaL_checkstring(L, 2);
    if (std::strcmp(k, "value") == 0) {
        lua_pushnumber(L, b->Value());
        return 1;
    }
    lua_getmetatable(L, 1);
    lua_getfield(L, -1, "methods");
    lua_getfield(L, -1, k);
    return 1;
}
int RawNewIndex(lua_State* L) {
    Bench* b = CheckRaw(L);
    const char* k = luaL_checkstring(L, 2);
    if (std::strcmp(k, "value") == 0) {
        b->SetValue(luaL_checknumber(L, 3));
        return 0;
    }
    return luaL_error(L, "no field %s", k);
}

struct Fixture {
    Fixture() {
        Register();
        env = std::make_unique<engine::lua::Env>();
        L = env->state();
        engine::lua::Push(L, &obj);
        lua_setglobal(L, "obj");
        // raw object: methods table for calls (as liolib does), C __index/__newindex for the field
        *static_cast<Bench**>(lua_newuserdatauv(L, sizeof(Bench*), 0)) = &rawObj;
        luaL_newmetatable(L, kRawMeta);
        lua_newtable(L);
        lua_pushcfunction(L, &RawAdd);
        lua_setfield(L, -2, "Add");
        lua_setfield(L, -2, "methods");
        lua_setmetatable(L, -2);
        lua_setglobal(L, "rawPropObj");
        *static_cast<Bench**>(lua_newuserdatauv(L, sizeof(Bench*), 0)) = &rawObj;
        luaL_getmetatable(L, kRawMeta);
        lua_setmetatable(L, -2);
        lua_setglobal(L, "rawObj");
        luaL_getmetatable(L, kRawMeta);
        lua_pushcfunction(L, &RawIndex);
        lua_setfield(L, -2, "__index");
        lua_pushcfunction(L, &RawNewIndex);
        lua_setfield(L, -2, "__newindex");
        lua_pop(L, 1);
        lua_register(L, "rawMul", &RawMul);
        // The same function published in a table, as a hand-written library does (luaL_newlib).
        lua_createtable(L, 0, 1);
        lua_pushcfunction(L, &RawMul);
        lua_setfield(L, -2, "Mul");
        lua_pushcfunction(L, &RawStrictMul);
        lua_setfield(L, -2, "StrictMul");
        MakeCallable(L, &RawNew, &RawGc);  // RawBench() builds an object in its userdata
        lua_setglobal(L, "RawBench");
        lua_createtable(L, 0, 0);
        MakeCallable(L, &RawNewPtr, &RawGcPtr);  // RawPtrBench() builds one on the heap
        lua_setglobal(L, "RawPtrBench");
        *static_cast<Bench**>(lua_newuserdatauv(L, sizeof(Bench*), 0)) = &rawObj;
        luaL_newmetatable(L, kRawMethodMeta);
        lua_newtable(L);
        lua_pushcfunction(L, &RawMethodAdd);
        lua_setfield(L, -2, "Add");
        lua_setfield(L, -2, "__index");
        lua_setmetatable(L, -2);
        lua_setglobal(L, "rawMethodObj");
        env->DoString("Bench.Mul(1, 1)", "warm");  // first touch installs the class table
    }

    Bench obj, rawObj;
    std::unique_ptr<engine::lua::Env> env;
    lua_State* L;
};

Fixture& F() {
    static Fixture f;
    return f;
}

// Each starts from a collected heap, so that the garbage of the benchmark before does not weigh on
// its collection. With `tick`, an iteration is a frame: the loop, then the environment's tick (which
// any script making objects has to be followed by).
void RunLuaLoop(benchmark::State& state, const char* body, bool tick = false) {
    Fixture& f = F();
    const int ref = bench::CompileLoop(f.L, body);
    lua_gc(f.L, LUA_GCCOLLECT);
    for (auto _ : state) {
        bench::RunLoop(f.L, ref, kCalls);
        if (tick) f.env->Tick();
    }
    state.counters["per_call"] = benchmark::Counter(
        kCalls, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    luaL_unref(f.L, LUA_REGISTRYINDEX, ref);
}

// rawObj's metatable has a C __index (as a class with fields needs); rawMethodObj's __index is the
// plain methods table.
void BM_MemberCall_Binding(benchmark::State& s) {
    RunLuaLoop(s, "obj:Add(i, 2)");
}
void BM_MemberCall_CApi(benchmark::State& s) {
    RunLuaLoop(s, "rawMethodObj:Add(i, 2)");
}
void BM_MemberCall_CApiWithCIndex(benchmark::State& s) {
    RunLuaLoop(s, "rawObj:Add(i, 2)");
}
void BM_FreeCall_Binding(benchmark::State& s) {
    RunLuaLoop(s, "local m = Bench.Mul; m(i, 2)");
}
void BM_FreeCall_CApi(benchmark::State& s) {
    RunLuaLoop(s, "local m = rawMul; m(i, 2)");
}
// The binding's free function is reached through its class table, so this baseline, which looks
// the function up the same way, isolates the cost of the call itself.
void BM_FreeCall_CApiInTable(benchmark::State& s) {
    RunLuaLoop(s, "local m = RawBench.Mul; m(i, 2)");
}
void BM_FreeCall_CApiStrict(benchmark::State& s) {
    RunLuaLoop(s, "local m = RawBench.StrictMul; m(i, 2)");
}
void BM_FreeCall_BindingFnPtr(benchmark::State& s) {
    RunLuaLoop(s, "local m = Bench.MulFn; m(i, 2)");
}
void BM_Property_Binding(benchmark::State& s) {
    RunLuaLoop(s, "obj.value = obj.value + 1");
}
void BM_Property_CApi(benchmark::State& s) {
    RunLuaLoop(s, "rawObj.value = rawObj.value + 1");
}
void BM_Construct_Binding(benchmark::State& s) {
    RunLuaLoop(s, "local o = Bench()", true);
}
void BM_Construct_CApi(benchmark::State& s) {
    RunLuaLoop(s, "local o = RawBench()", true);
}
void BM_Construct_CApiPtr(benchmark::State& s) {
    RunLuaLoop(s, "local o = RawPtrBench()", true);
}
void BM_Vector3Crossing(benchmark::State& s) {
    Fixture& f = F();
    f.env->DoString("v = engine.Vector3(1, 2, 3)", "v");
    RunLuaLoop(s, "obj:Echo(v)");
}

void BM_ActionFloat_Binding(benchmark::State& state) {
    Fixture& f = F();
    f.env->DoString("total = 0; function onScale(s) total = total + s end", "f");
    std::function<void(float)> cb = f.env->GetFunction<void(float)>("onScale");
    for (auto _ : state) cb(0.5f);
}
// The raw call, then what a nested callback adds to it step by step: the traceback handler
// (pushed below the function, popped after), then the stack check before pushing.
template <bool kHandler, bool kCheck>
void ActionFloatRaw(benchmark::State& state) {
    Fixture& f = F();
    f.env->DoString("total = 0; function onScale(s) total = total + s end", "f");
    lua_getglobal(f.L, "onScale");
    const int ref = luaL_ref(f.L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        if (kCheck && !lua_checkstack(f.L, 5)) break;
        if (kHandler) lua_pushcfunction(f.L, &engine::lua::detail::MessageHandler);
        lua_rawgeti(f.L, LUA_REGISTRYINDEX, ref);
        lua_pushnumber(f.L, 0.5f);
        if (lua_pcall(f.L, 1, 0, kHandler ? -3 : 0) != LUA_OK) lua_pop(f.L, 1);
        if (kHandler) lua_pop(f.L, 1);
    }
    luaL_unref(f.L, LUA_REGISTRYINDEX, ref);
}
void BM_ActionFloat_RawPcall(benchmark::State& state) {
    ActionFloatRaw<false, false>(state);
}
void BM_ActionFloat_RawPcallHandler(benchmark::State& state) {
    ActionFloatRaw<true, false>(state);
}
void BM_ActionFloat_RawPcallHandlerCheck(benchmark::State& state) {
    ActionFloatRaw<true, true>(state);
}

}  // namespace

BENCHMARK(BM_MemberCall_Binding);
BENCHMARK(BM_MemberCall_CApi);
BENCHMARK(BM_MemberCall_CApiWithCIndex);
BENCHMARK(BM_FreeCall_Binding);
BENCHMARK(BM_FreeCall_CApi);
BENCHMARK(BM_FreeCall_CApiInTable);
BENCHMARK(BM_FreeCall_CApiStrict);
BENCHMARK(BM_FreeCall_BindingFnPtr);
BENCHMARK(BM_Property_Binding);
BENCHMARK(BM_Property_CApi);
BENCHMARK(BM_ActionFloat_Binding);
BENCHMARK(BM_ActionFloat_RawPcall);
BENCHMARK(BM_ActionFloat_RawPcallHandler);
BENCHMARK(BM_ActionFloat_RawPcallHandlerCheck);
BENCHMARK(BM_Construct_Binding);
BENCHMARK(BM_Construct_CApi);
BENCHMARK(BM_Construct_CApiPtr);
BENCHMARK(BM_Vector3Crossing);
BENCHMARK_MAIN();
