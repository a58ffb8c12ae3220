/*
 * Runs short Lua scripts against registered C++ classes and checks the bridge both ways: scripts
 * using host members, and C++ calling Lua functions through typed callables. Values go in through
 * SetGlobal, code runs through Run, and ErrorOf hands back the message of a script that fails. A
 * false assert inside a script leaves Run as an engine::lua::Error and so fails the test. Each
 * test gets its own environment, but Counter::motto and Counter::alive are static and outlive it,
 * so tests restore them or measure against a starting count. Where errors cross the boundary, the
 * stacks are also checked in mid-test, close to the call that could have unbalanced them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/lua/error.h"
#include "engine/lua/globals.h"
#include "lua_fixture.h"

using engine::GameObject;
using vok_test::Counter;

namespace vok_test {
// An argument type whose conversion to Lua fails with a C++ exception.
struct Unpushable {};
}  // namespace vok_test

// Gives the binding a conversion that throws a C++ exception each time it is used. The
// specialisation has to stand before the first callback signature that names the type, because a
// template may not be specialised after it has been instantiated.
template <>
struct engine::lua::Stack<vok_test::Unpushable, void> {
    static void Push(lua_State*, const vok_test::Unpushable&) { throw std::runtime_error("cannot push"); }
};

TEST_F(LuaTest, PublishedMembersCallWithOverloadsDefaultsAndStatics) {
    // The calls with a colon pass c as the first argument. math.type is needed for Mode.Idle
    // because Lua compares 3 and 3.0 as equal, so == alone would not notice an enumerator pushed
    // as a float.
    Run(R"lua(
        local c = Counter(5)
        assert(c:Add(1, 2) == 8)
        assert(c:Add(1) == 19, "the omitted argument takes its default")
        assert(c:Mix("a") == "a!" and c:Mix(3, 4) == 12, "overloads by type and arity")
        c.Value = 42
        assert(c.Value == 42)
        c.scale = 0.5
        assert(c.scale == 0.5)
        assert(c:Join("-", "a", "b", "c") == "a-b-c" and c:Join(",") == "")
        assert(Counter.Twice(21) == 42 and Counter.Triple(3) == 9)
        assert(Counter.Count() == 0 and Counter.Count(1, 2, 3) == 3)
        assert(Counter.motto == "hi")
        Counter.motto = "yo"
        assert(Mode.Run == 3 and math.type(Mode.Idle) == "integer")
        assert(Counter().Value == 0, "callable with no arguments")
    )lua");
    // Read from C++, this shows that the script wrote the static itself and not a copy in the
    // class table.
    EXPECT_EQ(Counter::motto, "yo");
    // The static survives the test, so without this reset a second run in the same process would
    // fail on the script's check for "hi".
    Counter::motto = "hi";
}

// Function pointers of one signature have a few entry points of their own, then share the closure's.
TEST_F(LuaTest, StaticsOfOneSignatureEachCallTheirOwnFunction) {
    // Twelve functions of one signature are enough to cover both routes. Each adds its own number,
    // so D7(100) must give 107, and a mixed-up target shows at once. The error text is searched
    // with the plain flag, since the dot in the name would otherwise be a pattern character.
    Run(R"lua(
        for n = 0, 11 do
            local d = Dials["D" .. n]
            assert(d(100) == 100 + n, "D" .. n .. " called another function")
            local ok, err = pcall(d, "x")
            assert(not ok and err:find("invalid arguments to Dials.D" .. n .. "!", 1, true), err)
        end
    )lua");
}

TEST_F(LuaTest, ClassMembersAreInstalledOnFirstTouch) {
    // rawget goes past the metatable, so looking does not itself trigger the installation. The
    // ordinary access in the next chunk does, and leaves the function in the table.
    Run("assert(rawget(Counter, 'Twice') == nil)");
    Run("assert(Counter.Twice(1) == 2); assert(rawget(Counter, 'Twice') ~= nil)");
}

TEST_F(LuaTest, WrongArgumentsAndHostErrorsGiveFixedTexts) {
    // Each pair is a script and a piece of the message it must raise. Conversions are stricter
    // than Lua's own: 1.5 is not cut down to an integer, and '2' is not read as a number although
    // Lua arithmetic would accept it. Too few and too many arguments are refused alike, and
    // Counter.Add(5, 1) fails because 5 stands where the object belongs.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Counter(1):Add('x')", "invalid arguments to Counter.Add!"},
        {"Counter(1):Add()", "invalid arguments to Counter.Add!"},
        {"Counter(1):Add(1, 2, 3)", "invalid arguments to Counter.Add!"},
        {"Counter(1):Add(1.5)", "invalid arguments to Counter.Add!"},
        {"Counter.Add(5, 1)", "invalid arguments to Counter.Add!"},
        {"Counter(1):Mix(true)", "invalid arguments to Counter.Mix!"},
        {"Counter(1):Join('-', 'a', 2)", "invalid arguments to Counter.Join!"},
        {"Counter.Twice(1.5)", "invalid arguments to Counter.Twice!"},
        {"Counter.Twice()", "invalid arguments to Counter.Twice!"},
        {"Counter.Twice(1, 2)", "invalid arguments to Counter.Twice!"},
        {"Counter.Twice('2')", "invalid arguments to Counter.Twice!"},
        {"Counter.Triple('x')", "invalid arguments to Counter.Triple!"},
        {"Counter.Count(1, 'x')", "invalid arguments to Counter.Count!"},
        {"Counter.Explode('bang')", "host error: bang"},
        {"Counter(1):Offset(3)", "invalid arguments to Counter.Offset!"},
        {"Counter.Offset(engine.Vector3(), engine.Vector3())", "invalid arguments to Counter.Offset!"},
        {"Counter('x')", "invalid arguments to Counter constructor!"},
        {"engine.GameObject(5)", "invalid arguments to GameObject constructor!"},
        {"Counter(1).Value = 'x'", "invalid value for Counter.Value!"},
        {"Counter(1).Add = 1", "cannot assign to the method Counter.Add"},
        {"Counter(1).nope = 1", "Counter has no member 'nope'"},
        {"engine.GameObject().activeSelf = false", "GameObject.activeSelf is read-only"},
        {"Counter(1):Fail('boom')", "host error: boom"},
    };
    for (const auto& [code, expected] : cases) {
        const std::string msg = ErrorOf(code);
        // A search instead of an equality leaves room for other text around the fixed part, such
        // as a script position.
        EXPECT_NE(msg.find(expected), std::string::npos) << code << " gave: " << msg;
    }
}

TEST_F(LuaTest, ADestroyedObjectRaisesInsteadOfCrashing) {
    GameObject* go = GameObject::Create("doomed");
    // The global keeps the Lua value alive beyond the C++ object, which is the state the rest of
    // the test examines.
    SetGlobal("go", go);
    Run("assert(go.name == 'doomed')");
    engine.DestroyImmediate(go);
    // Reading a property, calling a method and assigning a property are checked separately, as
    // each of them must notice the dead object before touching it. The C++ pointer is not used
    // again after the destruction.
    EXPECT_NE(ErrorOf("return go.name").find("destroyed GameObject"), std::string::npos);
    EXPECT_NE(ErrorOf("go:SetActive(true)").find("destroyed GameObject"), std::string::npos);
    EXPECT_NE(ErrorOf("go.layer = 3").find("destroyed GameObject"), std::string::npos);
    // tostring must answer without raising, so that a script can still print or log a value whose
    // object is gone.
    Run("assert(tostring(go) == 'GameObject: destroyed')");
    // A dead object is no argument of its class either.
    Run("local t = engine.GameObject('t').transform; assert(not pcall(t.SetParent, t, go))");
}

TEST_F(LuaTest, OneLuaValuePerObjectSeenAsItsMostDerivedClass) {
    GameObject* go = GameObject::Create("same");
    // Table keys compare by raw identity, not through __eq. If each push made a new value, seen[b]
    // would be nil even where a == b held.
    SetGlobal("a", go);
    SetGlobal("b", go);
    // The cast leaves Component as the static type, and the push happens before any script reads
    // a.transform. That later read must therefore arrive at the value first made through the base
    // pointer.
    SetGlobal("asComponent", static_cast<engine::Component*>(go->transform()));
    Run(R"lua(
        assert(rawequal(a, b))
        local seen = {[a] = true}
        assert(seen[b])
        assert(rawequal(asComponent, a.transform), "a Transform handed over as Component is the same value")
        asComponent.position = engine.Vector3(1, 2, 3)
        assert(a.transform.position == engine.Vector3(1, 2, 3))
        assert(engine.GameObject.Find('same') == a)
    )lua");
}

TEST_F(LuaTest, ScriptOwnedObjectsDieWithTheirValue) {
    // The count is static and may not start at zero, so every check is relative to this value.
    const int before = Counter::alive;
    // The do block ends the local's scope before collecting. For a Lua value with a finaliser, the
    // first full collection runs the finaliser and the second reclaims its memory, so the result
    // does not hang on a single pass.
    Run("do local c = Counter() end collectgarbage() collectgarbage()");
    EXPECT_EQ(Counter::alive, before);
    Run("keep = Counter(7)");
    EXPECT_EQ(Counter::alive, before + 1);
    Run("keep = nil collectgarbage() collectgarbage()");
    EXPECT_EQ(Counter::alive, before);
}

TEST_F(LuaTest, CallbacksFromScriptsReportLuaErrorsAndAreReleasedByTheTick) {
    auto c = std::make_unique<Counter>();
    // The raw pointer is pushed, so the unique_ptr here stays the owner, and the Lua value going
    // away must not delete the Counter.
    SetGlobal("c", c.get());
    Run(R"lua(
        c:Store(function(n)
            if n < 0 then error("negative " .. n) end
            hits = (hits or 0) + n
        end)
    )lua");
    ASSERT_TRUE(c->stored);
    c->stored(4);
    EXPECT_EQ(env->GetGlobal<int>("hits"), 4);
    try {
        c->stored(-1);
        FAIL() << "the Lua error did not reach C++";
    } catch (const engine::lua::Error& e) {
        // The text is searched for because error with a string puts the script position in front
        // of it.
        EXPECT_NE(e.message().find("negative -1"), std::string::npos) << e.message();
        EXPECT_NE(e.traceback().find("stack traceback"), std::string::npos);
    }
    ExpectStacksAtRest();

    // Copies of a callback share one hold on the Lua function. Clearing c->stored leaves the copy,
    // so the count stays 0; clearing the copy drops the last hold and queues one release; Tick
    // carries it out and the count returns to 0.
    EXPECT_EQ(env->PendingReleases(), 0u);
    auto copy = c->stored;
    c->stored = nullptr;
    EXPECT_EQ(env->PendingReleases(), 0u) << "a copy still holds the function";
    copy = nullptr;
    EXPECT_EQ(env->PendingReleases(), 1u);
    env->Tick();
    EXPECT_EQ(env->PendingReleases(), 0u);
}

TEST_F(LuaTest, CallbackErrorsOfEveryKindCarryTheMessageAndTheFailingStack) {
    // The bodies raise a string, a number, a table that only __tostring can turn into text, an
    // error from the Lua interpreter itself, and an error from a function one level further down.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"error('plain')", "plain"},
        {"error(42)", "42"},
        {"error(setmetatable({}, {__tostring = function() return 'shown' end}))", "shown"},
        {"local t; return t.x", "attempt to index"},
        {"inner()", "from inner"},
    };
    Run("function inner() error('from inner') end");
    for (const auto& [body, expected] : cases) {
        // The global is replaced on every pass but keeps its name, which the traceback check
        // relies on.
        Run("function failing() " + body + " end");
        auto fn = env->GetFunction<void()>("failing");
        try {
            fn();
            ADD_FAILURE() << body << " did not throw";
        } catch (const engine::lua::Error& e) {
            EXPECT_NE(e.message().find(expected), std::string::npos) << body << " gave: " << e.message();
            // rfind with position 0 can match only at the start, so this is a test for a prefix.
            EXPECT_EQ(e.traceback().rfind("stack traceback:", 0), 0u) << e.traceback();
            // The function's name can appear only if the traceback is taken while the failing call
            // is still on the stack; after unwinding it would be lost.
            EXPECT_NE(e.traceback().find("failing"), std::string::npos) << e.traceback();
        }
        ExpectStacksAtRest(body);
    }
    // The handler is taken off again after a call that succeeds, however often it runs.
    Run("function ok(n) total = (total or 0) + n end");
    auto ok = env->GetFunction<void(int)>("ok");
    // One slot left behind per call would add up to 100, which the stack check at the end of the
    // test would report.
    for (int i = 0; i < 100; ++i) ok(1);
    EXPECT_EQ(env->GetGlobal<int>("total"), 100);
}

TEST_F(LuaTest, ACallbackArgumentThatFailsToConvertLeavesTheStackAsItWas) {
    Run("function f(n) got = n end");
    auto bad = env->GetFunction<void(int, vok_test::Unpushable)>("f");
    // The int converts without trouble, so when the other argument throws, a partly prepared call
    // may be on the stack and has to be taken off.
    EXPECT_THROW(bad(1, {}), std::runtime_error);
    ExpectStacksAtRest();
    // The same Lua function is called once more to show that the failed attempt left the callback
    // thread usable.
    env->GetFunction<void(int)>("f")(2);
    EXPECT_EQ(env->GetGlobal<int>("got"), 2);
}

// Host -> Lua -> host -> Lua: the inner call runs while the outer one holds the callback thread.
TEST_F(LuaTest, CallbacksNestedInsideCallbacksRunAndFailWithoutUpsettingTheOuterCall) {
    auto c = std::make_unique<Counter>();
    SetGlobal("c", c.get());
    Run(R"lua(
        c:Store(function(n)
            if n < 0 then error("inner " .. n) end
            inner = (inner or 0) + n
        end)
        function outer(n, catch)
            if catch then
                local ok, err = pcall(c.Fire, c, n)
                caught = err
            else
                c:Fire(n)
            end
            outers = (outers or 0) + 1
        end
    )lua");
    auto outer = env->GetFunction<void(int, bool)>("outer");
    // The path is outer in Lua, Fire in C++, then the stored Lua function, which sets inner to 3.
    outer(3, false);
    EXPECT_EQ(env->GetGlobal<int>("inner"), 3);
    // The script's pcall catches the inner error, so outer runs to its end, counts itself and
    // returns to C++ normally.
    outer(-1, true);
    EXPECT_NE(env->GetGlobal<std::string>("caught").find("inner -1"), std::string::npos);
    try {
        // Without pcall the error passes through both C++ layers, and outer stops before it
        // reaches its own count.
        outer(-2, false);
        ADD_FAILURE() << "the inner error did not leave the outer call";
    } catch (const engine::lua::Error& e) {
        EXPECT_NE(e.message().find("inner -2"), std::string::npos) << e.message();
        EXPECT_NE(e.traceback().find("outer"), std::string::npos) << e.traceback();
    }
    ExpectStacksAtRest();
    // The outermost path is free again afterwards.
    for (int i = 0; i < 50; ++i) outer(1, false);
    // The first call added 3 and the fifty later ones added 1 each; the two negative calls raised
    // before adding, which makes 53.
    EXPECT_EQ(env->GetGlobal<int>("inner"), 53);
    // The calls with 3 and -1 finished and the one with -2 did not, so 2 + 50 gives 52.
    EXPECT_EQ(env->GetGlobal<int>("outers"), 52);
    ExpectStacksAtRest();
}

// The scripts that made it are gone (a reboot of the scripts): the call reaches nobody, and says nothing.
TEST_F(LuaTest, ACallbackOutlivingItsEnvironmentDoesNothingWhenCalled) {
    // Declared outside the block so that the callable survives the environment it came from.
    std::function<void()> fn;
    {
        engine::lua::Env other;
        other.DoString("function f() error('must not run') end", "t");
        fn = other.GetFunction<void()>("f");
    }
    // Capturing starts only after the environment is gone, so output from its shutdown is not
    // counted against the call.
    engine::log::Capture log;
    EXPECT_NO_THROW(fn());
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(LuaTest, HostCallbacksAreCallableAndLuaFunctionsComeBackUnchanged) {
    auto c = std::make_unique<Counter>();
    int got = 0;
    c->stored = [&](int n) { got = n; };
    SetGlobal("c", c.get());
    // Stored returns the C++ callable, which reaches Lua as a value that can be called directly
    // with 9.
    Run("c:Stored()(9)");
    EXPECT_EQ(got, 9);
    EXPECT_NE(ErrorOf("c:Stored()('x')").find("invalid arguments to callback!"), std::string::npos);
    // An exception thrown by a host lambda must become a Lua error, since it would otherwise
    // unwind through the Lua interpreter's own frames.
    c->stored = [](int) { throw std::runtime_error("inside"); };
    EXPECT_NE(ErrorOf("c:Stored()(1)").find("host error: inside"), std::string::npos);
    // A Lua function held by a C++ callable is recognised on the way back and unwrapped. A new
    // wrapper would work too, but would fail rawequal.
    Run("local f = function() end; c:Store(f); assert(rawequal(c:Stored(), f))");
}

TEST_F(LuaTest, ScriptErrorsInsideHostCallsSurfaceBehindThePrefix) {
    auto c = std::make_unique<Counter>();
    SetGlobal("c", c.get());
    // Lua -> host -> Lua: the inner script error becomes a C++ exception, then a Lua error again.
    Run("c:Store(function() error('deep', 0) end)");
    // Level 0 tells error to add no position, which is why the whole message can be compared. The
    // prefix appears once, although the error crossed the boundary twice.
    EXPECT_EQ(ErrorOf("c:Fire(1)"), "host error: deep");
    ExpectStacksAtRest();
}

TEST_F(LuaTest, FieldsOfUnboundClassesGoThroughTheGenericPath) {
    vok_test::Plain p;
    // The address is pushed, so the script changes p itself and the C++ checks below can read the
    // fields directly.
    SetGlobal("p", &p);
    Run("assert(p.hp == 3 and p.title == 'plain'); p.hp = 8; p.title = 'x'");
    EXPECT_EQ(p.hp, 8);
    EXPECT_EQ(p.title, "x");
    EXPECT_NE(ErrorOf("p.hp = 'many'").find("invalid value for Plain.hp!"), std::string::npos);
}

TEST_F(LuaTest, ValueTypesCrossByCopyWithOperators) {
    Counter c;
    SetGlobal("c", &c);
    // Some results follow from how the types are built. A Ray normalises its direction, so (0, 0,
    // 2) becomes forward. Bounds takes a centre and a full size, so size 2 reaches from -1 to 1,
    // and encapsulating x = 3 moves only the upper x. Scaling a Color scales alpha too, from 1 to
    // 2. The rotated vector is compared with a tolerance because the trigonometry rounds.
    Run(R"lua(
        local V3 = engine.Vector3
        local a, b = V3(1, 2, 3), V3(4, 5, 6)
        assert(a + b == V3(5, 7, 9) and b - a == V3(3, 3, 3) and -a == V3(-1, -2, -3))
        assert(a * 2 == V3(2, 4, 6) and 2 * a == a * 2 and b / 2 == V3(2, 2.5, 3))
        assert(V3.Dot(a, b) == 32 and V3.Cross(V3.right, V3.up) == V3.forward)
        assert(tostring(a) == "(1, 2, 3)" and a.y == 2 and V3(3, 4, 0).magnitude == 5)
        local z = V3.zero; z.x = 7; assert(V3.zero.x == 0, "constants are fresh copies")
        assert(c:Offset(a) == V3(2, 4, 6) and a == V3(1, 2, 3), "arguments are copies")
        local col = engine.Color(1, 0.5, 0)
        assert(col.a == 1 and col.g == 0.5 and col * 2 == engine.Color(2, 1, 0, 2))
        assert(tostring(c.tint) == "RGBA(1, 0, 0, 1)", "a colour member reads as a Color")
        c.tint = engine.Color(0, 1, 0, 1)
        local q = engine.Quaternion.Euler(0, 90, 0)
        local r = q * V3.forward
        assert(math.abs(r.x - 1) < 1e-5 and math.abs(r.z) < 1e-5)
        assert(engine.Quaternion.identity * q == q)
        local ray = engine.Ray(V3.zero, V3(0, 0, 2))
        assert(ray.direction == V3.forward and ray:GetPoint(3) == V3(0, 0, 3))
        local r2 = engine.Ray2D(engine.Vector2(1, 1), engine.Vector2(2, 0))
        assert(r2:GetPoint(1) == engine.Vector2(2, 1))
        local bounds = engine.Bounds(V3.zero, V3(2, 2, 2))
        assert(bounds:Contains(V3(1, 1, 1)) and not bounds:Contains(V3(1.1, 0, 0)))
        bounds:Encapsulate(V3(3, 0, 0))
        assert(bounds.max == V3(3, 1, 1) and bounds.min == V3(-1, -1, -1))
        assert(not pcall(function() return a + engine.Vector2(1, 1) end))
    )lua");
    // The script assigned a Color, while C++ compares the member with a Vector4: the script's type
    // for a member can differ from the one C++ works with.
    EXPECT_EQ(c.tint, engine::Vector4(0, 1, 0, 1));
}

TEST_F(LuaTest, EngineObjectsAreReachableUnderTheEngineTable) {
    Run(R"lua(
        local go = engine.GameObject("made in lua")
        go.transform.localScale = engine.Vector3(2, 2, 2)
        go.layer = 5
        child = engine.GameObject("child")
        child.transform:SetParent(go.transform)
        assert(go.transform.childCount == 1 and go.transform:GetChild(0) == child.transform)
        assert(go:GetComponent("Transform") == go.transform)
        assert(GameObject == nil, "engine types do not take global names")
    )lua");
    // The script's local is out of scope by now, so the object is looked up by name in the engine.
    // Its layer and scale show that the script changed the engine's own object.
    GameObject* go = GameObject::Find("made in lua");
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->layer(), 5);
    EXPECT_EQ(go->transform()->localScale(), engine::Vector3(2, 2, 2));
}

TEST_F(LuaTest, TypedGlobalLookups) {
    Run("n = 3; s = 'x'; f = function(v) got = v end; notfn = 5");
    EXPECT_EQ(env->GetGlobal<int>("n"), 3);
    EXPECT_EQ(env->GetGlobal<std::string>("s"), "x");
    // Lua itself would turn the number 3 into a string; the typed lookup refuses and throws.
    EXPECT_THROW(env->GetGlobal<std::string>("n"), engine::lua::Error);
    // A missing name gives an empty callable that can be tested, whereas a global of another type,
    // as in the next check, throws.
    EXPECT_FALSE(env->GetFunction<void(float)>("missing"));
    EXPECT_THROW(env->GetFunction<void()>("notfn"), engine::lua::Error);
    env->GetFunction<void(float)>("f")(1.5f);
    // 1.5 has an exact binary form, so passing through float loses nothing and the equality is
    // exact.
    EXPECT_EQ(env->GetGlobal<double>("got"), 1.5);
    EXPECT_NE(env->Traceback().find("stack traceback"), std::string::npos);
}

TEST_F(LuaTest, ChunkErrorsCarryTheLuaMessage) {
    try {
        // The statement is cut off, so the chunk fails to compile and nothing runs. Lua names a
        // chunk given as text in the form [string "broken"].
        env->DoString("local x = ", "broken");
        FAIL();
    } catch (const engine::lua::Error& e) {
        EXPECT_NE(e.message().find("[string \"broken\"]"), std::string::npos) << e.message();
    }
    try {
        // This chunk compiles and fails while running, so there is a call stack to report and the
        // traceback is checked as well.
        env->DoString("error('runtime')", "fails");
        FAIL();
    } catch (const engine::lua::Error& e) {
        EXPECT_NE(e.message().find("runtime"), std::string::npos);
        EXPECT_NE(e.traceback().find("stack traceback"), std::string::npos);
    }
}

TEST_F(LuaTest, TickDropsHandlesOfDeadObjects) {
    GameObject* go = GameObject::Create("short");
    SetGlobal("go", go);
    lua_pushnil(L);
    // Setting the global to nil removes the script's reference, so what remains is the
    // environment's own tracking of the object.
    lua_setglobal(L, "go");
    EXPECT_GE(env->TrackedObjects(), 1u);
    engine.DestroyImmediate(go);
    // Four ticks are allowed before the count is read, so the clean-up need not finish within the
    // first one. The script never asks for a collection itself.
    for (int i = 0; i < 4; ++i) env->Tick();
    EXPECT_EQ(env->TrackedObjects(), 0u);
}
