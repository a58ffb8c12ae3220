/*
 * Runs small Lua scripts through the script host and reads the results back from Lua globals. The
 * fixture's loader serves modules from a map and notes each name it is asked for, and scripts
 * leave their traces in the global `log` table. The tests cover start-up, require, calls from C++
 * into Lua globals, and interrupting a script that does not end.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/lua/error.h"
#include "script_fixture.h"
#include "shell/script/game_const.h"

TEST_F(ScriptHostTest, StartupDefinesRuntimeContextBeforeTheEntryModuleRuns) {
    // The module's top level reads RuntimeContext while it is being loaded, so this fails if the
    // context is defined any later.
    modules["GameMgr"] = R"(
        seen = string.format("%s|%s|%s|%s", RuntimeContext.APP_NAME, tostring(RuntimeContext.PLATFORM_ANDROID),
                             RuntimeContext.CHANNEL_ID, RuntimeContext.APP_VERSION))";
    host->Startup("GameMgr");
    EXPECT_EQ(host->GetFromLua<std::string>("seen"), "Vok|true|" + GameConst::CHANNEL_ID + "|1.0.0");
    // An assertion, because the next line indexes both characters.
    ASSERT_EQ(GameConst::CHANNEL_ID.size(), 2u);
    EXPECT_TRUE(std::islower(GameConst::CHANNEL_ID[0]) && std::islower(GameConst::CHANNEL_ID[1]));
}

TEST_F(ScriptHostTest, RequireRoutesNamesUnchangedAndKeepsTheBuiltInJsonModule) {
    modules["GameMgr"] =
        "require 'ui.panel.main'; json = require 'rapidjson'; again = require 'ui.panel.main'";
    // Counts how often the body runs: the entry module requires it twice, but the second time Lua
    // answers from its cache, so the loader is asked once and the count stays 1.
    modules["ui.panel.main"] = "loads = (loads or 0) + 1; return 'panel'";
    host->Startup("GameMgr");
    EXPECT_EQ(asked, (std::vector<std::string>{"GameMgr", "ui.panel.main"}))
        << "rapidjson never reaches the source";
    EXPECT_EQ(host->GetFromLua<int>("loads"), 1);
    host->DoString("assert(json.encode({1}) == '[1]')", "t");
}

TEST_F(ScriptHostTest, AMissingModuleFailsStartupNamingIt) {
    try {
        host->Startup("GameMgr");
        FAIL();
    } catch (const engine::lua::Error& e) {
        EXPECT_NE(e.message().find("module 'GameMgr' not found"), std::string::npos) << e.message();
    }
    host->SetLoader({});
    EXPECT_THROW(host->DoString("require 'other'", "t"), engine::lua::Error) << "no source: nothing is found";
}

TEST_F(ScriptHostTest, LookupsReadTheGlobalAtTheMomentOfTheCall) {
    EXPECT_FALSE(host->GetFunctionString("DevicesEvent"));
    host->CallFunction("Start");  // missing: nothing happens
    host->DoString("function Start() log = {'first'} end", "t");
    host->CallFunction("Start");
    EXPECT_EQ(Log(), "first");
    host->DoString("function Start() log = {'second'} end", "t");
    host->CallFunction("Start");
    EXPECT_EQ(Log(), "second");
    host->DoString("function Ev(s) log = {s} end function B(b) log = {tostring(b)} end", "t");
    host->CallFunctionString("Ev", "{\"function\":\"x\"}");
    EXPECT_EQ(Log(), "{\"function\":\"x\"}");
    host->CallFunction("B", true);
    EXPECT_EQ(Log(), "true");
    host->DoString("function N(x) log = {math.type(x), tostring(x)} end", "t");
    // The argument must arrive as a Lua integer; passed as a float it would read "float 27.0".
    host->GetFunctionInt("N")(27);
    EXPECT_EQ(Log(), "integer 27");
    host->DoString("notfn = 1", "t");
    // A global that exists but is no function is an error, unlike a missing one, which gives an
    // empty function.
    EXPECT_THROW(host->GetFunction("notfn"), engine::lua::Error);
    EXPECT_NE(host->Traceback().find("stack traceback"), std::string::npos);
}

TEST_F(ScriptHostTest, AnEntryNameThatWouldBreakTheChunkIsRefused) {
    EXPECT_THROW(host->Startup("x' os.exit() --"), std::invalid_argument);
}

// A script stuck in a loop, in a chunk or in a callback, stops with a Lua error at its next
// instruction once an interrupt is asked for (from another thread here, as from a signal); the
// interrupt fires once, and one dropped before it fires stops nothing.
TEST_F(ScriptHostTest, AnInterruptStopsALoopingScriptOnce) {
    // The delay lets the script get into its loop before the request comes from the other thread.
    auto interruptSoon = [this] {
        return std::thread([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            host->Env().RequestInterrupt();
        });
    };
    host->DoString("function spin() while true do end end", "t");
    for (bool callback : {false, true}) {
        std::thread t = interruptSoon();
        try {
            if (callback)
                host->GetFunction("spin")();
            else
                host->DoString("spin()", "loop");
            // Not FAIL, which would return from the test with the thread still joinable and so end
            // the process.
            ADD_FAILURE() << "the loop ended by itself";
        } catch (const engine::lua::Error& e) {
            EXPECT_NE(e.message().find("interrupted"), std::string::npos) << e.message();
        }
        t.join();
        // A long loop straight afterwards shows that the used interrupt does not stop the next
        // script.
        host->DoString("n = 0; for i = 1, 100000 do n = n + 1 end", "after");
        EXPECT_EQ(host->GetFromLua<int>("n"), 100000);
    }

    host->Env().RequestInterrupt();
    host->Env().ClearInterrupt();
    // The loop runs inside a coroutine, where an interrupt left over from before the clear would
    // also show.
    host->DoString("co = coroutine.wrap(function() for i = 1, 1000 do end return 'done' end)", "t");
    host->DoString("assert(co() == 'done')", "t");
}
