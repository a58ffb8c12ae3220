// The test runner's suite on a bare engine: the report of tests that pass, fail, skip or do not load
// (each failure with its file, line and traceback, the counts last), failures raised in a callback the
// engine runs, a test that runs too long, and a run that finds nothing to run.
#include "app/script_test_suite.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/subsystem.h"
#include "engine/lua/bind/bind_core.h"
#include "engine/lua/env.h"
#include "engine/lua/function.h"
#include "engine/lua/stack.h"

namespace {

namespace fs = std::filesystem;

// `later(fn)` for the test scripts: fn runs in the next frame, as a callback the engine runs would.
class Later : public engine::Subsystem {
public:
    // Callbacks queued by the test scripts, each run once and then dropped.
    std::vector<std::function<void()>> due;
    // The queue is moved out before the loop, so a callback that calls `later` again appends to
    // `due` and waits for the next frame instead of growing the vector being walked.
    void AfterUpdate(float) override {
        auto now = std::move(due);
        // A moved-from vector is valid but its content is unspecified; clearing it makes sure no
        // callback runs twice.
        due.clear();
        for (auto& fn : now) {
            // Caught per callback: one that throws neither ends the frame nor keeps the rest of
            // the queue from running.
            try {
                fn();
            } catch (const std::exception& e) {
                engine::log::Error(e.what());  // as the engine's dispatcher does
            }
        }
    }
};

// Runs the suite inside the test process, on a temporary folder that each test fills with Lua
// files. The engine, the Lua environment and the report stream belong to the fixture and are
// shared by all runs within one test.
class SuiteTest : public ::testing::Test {
protected:
    SuiteTest() {
        fs::create_directories(dir);
        engine.AddSubsystem(&later);
        lua_State* L = env->state();
        // Light userdata is a bare pointer, kept as the closure's single upvalue: Lua neither
        // copies nor frees the fixture's Later.
        lua_pushlightuserdata(L, &later);
        lua_pushcclosure(
            L,
            [](lua_State* S) {
                auto* l = static_cast<Later*>(lua_touserdata(S, lua_upvalueindex(1)));
                l->due.push_back(engine::lua::Stack<std::function<void()>, void>::Get(S, 1));
                return 0;
            },
            1);
        lua_setglobal(L, "later");
    }
    ~SuiteTest() override {
        // Members are destroyed in reverse order, `later` before `engine`, so the engine has to
        // let go of its pointer here.
        engine.RemoveSubsystem(&later);
        fs::remove_all(dir);
    }

    // Creates the parent folders first, so a name such as "sub/b_test.lua" works without further
    // setup.
    void Write(const std::string& name, const std::string& text) {
        fs::create_directories((dir / name).parent_path());
        std::ofstream(dir / name) << text;
    }
    std::string File(const std::string& name) const { return (dir / name).string(); }

    // Runs the suite on the folder; the report is in `out`.
    ScriptTestCounts Run(ScriptTestOptions options = {}) {
        options.path = dir;
        ScriptTestSuite::Host host;
        host.engine = &engine;
        host.env = env.get();
        ScriptTestCounts counts = ScriptTestSuite(host, options, out).Run();
        // `out` keeps growing from run to run, so a test that runs the suite twice must empty it
        // in between, or the report would hold both runs.
        report = out.str();
        return counts;
    }

    bool Has(const std::string& fragment) const { return report.find(fragment) != std::string::npos; }
    // Drops exactly one character, the final newline, and so relies on the report ending with one.
    std::string LastLine() const {
        std::string text = report.substr(0, report.size() - 1);
        return text.substr(text.rfind('\n') + 1);
    }

    // The process id keeps test processes that run at the same time out of each other's folders.
    fs::path dir = fs::temp_directory_path() / ("vok_suite_" + std::to_string(::getpid()));
    engine::Engine engine;
    Later later;
    // The lambda puts the registration of the core bindings ahead of the construction of the
    // environment.
    std::unique_ptr<engine::lua::Env> env = [] {
        engine::lua::RegisterEngineCore();
        return std::make_unique<engine::lua::Env>();
    }();
    std::ostringstream out;
    std::string report;
};

TEST_F(SuiteTest, ReportsEveryOutcomeWithWhereEachFailureHappenedAndTheCountsLast) {
    Write("a_test.lua", R"(function test_passes()
    test.equal({1, {x = "a"}}, {1, {x = "a"}})
end

function test_fails()
    test.equal({1, 2}, {1, 3})
end

local function deep() local t = nil; return t.field end

function test_errors_below_the_test()
    deep()
end

function test_skips()
    test.skip("needs X")
end
)");
    Write("sub/b_test.lua", "function test_nested_folder() end\n");
    // The second line is a syntax error, so nothing in the file runs: test_ok is not reported, and
    // the file counts as one failure.
    Write("sub/c_test.lua", "function test_ok() end\nlocal x = = 1\n");
    // Not named *_test.lua, so its function must not be picked up, although its name starts with
    // test_.
    Write("helper.lua", "function test_not_a_test_file() error('ran') end\n");

    const ScriptTestCounts counts = Run();
    EXPECT_EQ(counts.passed, 2) << report;
    EXPECT_EQ(counts.failed, 3) << report;  // two tests and the file that does not load
    EXPECT_EQ(counts.skipped, 1) << report;

    const std::string a = File("a_test.lua");
    EXPECT_TRUE(Has("PASS " + a + ": test_passes\n")) << report;
    // The message gives the path to the difference: {1, 2} against {1, 3} differ at index 2, and
    // the second argument of test.equal is the expected value.
    EXPECT_TRUE(Has("FAIL " + a +
                    ":6: test_fails\n    at [2]: expected 3, got 2\n    stack traceback:\n        " + a +
                    ":6: in function <" + a + ":5>\n"))
        << report;
    // The innermost line of the test's file, where a helper of the file failed, with the stack below the
    // test.
    EXPECT_TRUE(Has("FAIL " + a +
                    ":9: test_errors_below_the_test\n    attempt to index a nil value (local 't')\n"
                    "    stack traceback:\n        " +
                    a + ":9: in upvalue 'deep'\n        " + a + ":12: in function <" + a + ":11>\n"))
        << report;
    EXPECT_TRUE(Has("SKIP " + a + ": test_skips: needs X\n")) << report;
    EXPECT_TRUE(Has("PASS " + File("sub/b_test.lua") + ": test_nested_folder\n")) << report;
    EXPECT_TRUE(Has("FAIL " + File("sub/c_test.lua") + ":2\n    the file does not load: ")) << report;
    EXPECT_FALSE(Has("test_not_a_test_file")) << report;
    // Files run in name order, tests in the order they are written.
    EXPECT_LT(report.find("test_passes"), report.find("test_fails"));
    EXPECT_LT(report.find("test_skips"), report.find("test_nested_folder"));
    EXPECT_TRUE(report.ends_with("1 skipped\n2 passed, 3 failed\n")) << report;
}

TEST_F(SuiteTest, FailuresInsideCallbacksFailTheirTestWithWhatTheTestLogged) {
    // `later` only queues; test.frames(2) steps the engine, and the callback runs within those
    // frames. Its error is caught and logged by Later and never reaches the test function, yet the
    // test has to fail. The third test handles its error inside the callback, so nothing escapes
    // and it passes.
    Write("a_test.lua", R"(function test_asserts_in_a_callback()
    later(function() test.equal("got", "wanted") end)
    test.frames(2)
end

function test_steps_in_a_callback()
    later(function() test.frames(1) end)
    test.frames(2)
end

function test_catches_its_own_error_in_a_callback()
    later(function() pcall(error, "handled") end)
    test.frames(2)
end
)");
    const ScriptTestCounts counts = Run();
    EXPECT_EQ(counts.passed, 1) << report;
    EXPECT_EQ(counts.failed, 2) << report;
    const std::string a = File("a_test.lua");
    EXPECT_TRUE(Has("FAIL " + a +
                    ":2: test_asserts_in_a_callback\n    in a callback: expected \"wanted\", got \"got\"\n"))
        << report;
    // Stepping frames from a callback would enter the engine's frame a second time, so the call is
    // refused with an error.
    EXPECT_TRUE(
        Has("FAIL " + a + ":7: test_steps_in_a_callback\n    in a callback: frames cannot be stepped"))
        << report;
    // The engine's log line of the callback's error, traceback included.
    EXPECT_TRUE(Has("    log:\n        error frames cannot be stepped")) << report;
    EXPECT_TRUE(Has("\n        stack traceback:\n        \t[C]: in field 'frames'\n")) << report;
}

TEST_F(SuiteTest, ATestThatRunsTooLongIsStoppedAndTheNextRuns) {
    // Two ways to hang: a pure Lua loop that never gives control back, and a frame count that
    // would practically never be reached. The limit has to stop both, and test_after shows that
    // the environment is still usable.
    Write("a_test.lua", R"(function test_loops() while true do end end
function test_steps_for_ever() test.frames(1e12) end
function test_after() end
)");
    ScriptTestOptions o;
    // Applies to each test, so the two stuck ones take about two seconds together. The "1 s" in
    // the expected messages comes from this value.
    o.timeLimit = std::chrono::seconds(1);
    const ScriptTestCounts counts = Run(o);
    EXPECT_EQ(counts.failed, 2) << report;
    EXPECT_EQ(counts.passed, 1) << report;
    EXPECT_TRUE(Has("FAIL " + File("a_test.lua") +
                    ":1: test_loops\n    the test ran longer than 1 s and was stopped: "))
        << report;
    EXPECT_TRUE(
        Has("FAIL " + File("a_test.lua") + ":2: test_steps_for_ever\n    the test ran longer than 1 s"))
        << report;
    EXPECT_TRUE(Has("PASS " + File("a_test.lua") + ": test_after")) << report;
}

TEST_F(SuiteTest, ARunWithNothingToRunFails) {
    Write("a_test.lua", "function test_one() end\n");
    // The first pass has a test that the filter rejects; the second has no filter and no file. The
    // order matters, as the file is deleted for the second pass.
    for (const std::string& filter : {std::string("nothing matches"), std::string()}) {
        if (filter.empty()) fs::remove(dir / "a_test.lua");
        out.str("");
        ScriptTestOptions o;
        o.filter = filter;
        const ScriptTestCounts counts = Run(o);
        // Nothing ran, but the run itself is counted as one failure, so a mistyped filter cannot
        // pass for success.
        EXPECT_EQ(counts.total(), 1) << report;
        EXPECT_TRUE(Has("no tests found")) << report;
        EXPECT_EQ(LastLine(), "0 passed, 1 failed") << report;
    }
}

}  // namespace
