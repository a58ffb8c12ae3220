// `vok --test` as a game team's CI runs it: the game booted against a server, the tests run in it with
// the boot's services and without the game's own flow, the report's last line and the exit code, and
// a run that cannot start its tests.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/app/run/vok_process.h"
#include "tests/tools/devserver/test_server.h"

namespace {

using namespace voktest;

// Runs the vok executable on a throwaway Lua game and test folder, and judges it only by its exit
// code and captured output. SetUp writes the game scripts and two passing tests, and Args points a
// run at them and at the fixture's own server. A test can add Lua files before it calls Run, or
// Start followed by Wait. Each launch truncates the output file, so Output and LastLine describe
// the latest run, and checks on one run must come before the next.
class VokTest : public Vok {
protected:
    void SetUp() override {
        Vok::SetUp();
        fs::create_directories(scripts / "util");
        std::ofstream(scripts / "GameMgr.lua") << R"(
function gameInit(n) end
function Start() gameStarted = true; XDebug.LogInfo("T:the game started") end
function gameUpdate(dt) end
function gameLateUpdate(dt) end
function gameKeyEvent(k) end
function gamePause() end
function gameFocus() end
function gameRelease() end
function I_ShotcutDown(n) end
)";
        std::ofstream(scripts / "util" / "answer.lua") << "return {value = 42}\n";
        fs::create_directories(tests);
        // The name lacks the _test ending: the file is reached through require and adds nothing to
        // the counts.
        std::ofstream(tests / "helper.lua") << "return {value = 1}\n";
        // These two tests are the baseline of every count below. The second uses rawget so that a
        // missing Start reads as plain nil, whatever metatable _G has.
        std::ofstream(tests / "boot_test.lua") << R"(
local helper = require "helper"
local answer = require "util.answer"

function test_the_boots_services_are_there()
    test.notNil(Launcher.Instance)
    test.notNil(Launcher.NetLogic)
    test.notNil(AudioPlayer.Instance)
    test.notEqual(Launcher.Instance.ConfigData, "")
    test.equal({helper.value, answer.value}, {1, 42})
end

function test_the_game_flow_does_not_run_until_a_test_starts_it()
    test.isNil(rawget(_G, "Start"))
    require "GameMgr"
    Start()
    test.isTrue(gameStarted)
end
)";
    }

    std::vector<std::string> Args() const {
        return {"--test",         tests.string(), "--scripts",
                scripts.string(), "--server",     server->BaseUrl() + "/vantigo"};
    }
    // Trailing newlines go first, or the last line would come out empty. Without any newline rfind
    // gives npos, and npos + 1 wraps to 0, so the whole text is returned.
    std::string LastLine() const {
        std::string text = Output();
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return text.substr(text.rfind('\n') + 1);
    }

    std::unique_ptr<devserver::DevServer> server = testing_devserver::StartServer();
    fs::path scripts = dir / "lua";
    fs::path tests = dir / "tests";
};

TEST_F(VokTest, TheTestsRunInTheBootedGameAndTheExitCodeSaysWhetherAnyFailed) {
    EXPECT_EQ(Run(Args()), 0) << Output();
    EXPECT_EQ(LastLine(), "2 passed, 0 failed") << Output();
    EXPECT_EQ(Output().find("Launcher:Start"), std::string::npos) << "the engine log is not the report:\n"
                                                                  << Output();

    std::ofstream(tests / "more_test.lua") << "function test_fails() test.equal(1, 2) end\n"
                                           << "function test_skips() test.skip('later') end\n";
    EXPECT_EQ(Run(Args()), 1) << Output();
    EXPECT_NE(Output().find("FAIL " + (tests / "more_test.lua").string() + ":1: test_fails\n"),
              std::string::npos)
        << Output();
    // The leading newline pins "1 skipped" to a whole line. The skipped test counts neither as
    // passed nor as failed.
    EXPECT_NE(Output().find("\n1 skipped\n2 passed, 1 failed"), std::string::npos) << Output();

    // "services" occurs in one test name only, so the failing test is filtered out and the exit
    // code returns to 0.
    std::vector<std::string> one = Args();
    one.insert(one.end(), {"--test-filter", "services"});
    EXPECT_EQ(Run(one), 0) << Output();
    EXPECT_EQ(LastLine(), "1 passed, 0 failed") << Output();
}

// Ctrl-C in the middle of a test stuck in a loop: the test fails, no other starts, the counts still come.
TEST_F(VokTest, ASignalStopsTheRunningTestAndEndsTheRun) {
    // The file sorts after boot_test.lua, so the two baseline tests have passed by the time the
    // loop begins.
    std::ofstream(tests / "stuck_test.lua") << "function test_loops() while true do end end\n"
                                            << "function test_never_runs() end\n";
    Start(Args());
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (Count(Output(), "PASS ") < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    // The second PASS is printed just before the stuck test starts; the pause lets the loop begin,
    // so that the signal lands inside it.
    std::this_thread::sleep_for(100ms);
    ::kill(pid, SIGINT);
    // Wait gives -1 for a process killed by a signal, so 1 also shows that vok handled SIGINT and
    // exited by itself.
    EXPECT_EQ(Wait(10s), 1) << Output();
    EXPECT_NE(
        Output().find("FAIL " + (tests / "stuck_test.lua").string() + ":1: test_loops\n    interrupted"),
        std::string::npos)
        << Output();
    EXPECT_EQ(Output().find("test_never_runs"), std::string::npos) << Output();
    EXPECT_EQ(LastLine(), "2 passed, 1 failed") << Output();
}

TEST_F(VokTest, ARunThatCannotStartItsTestsFails) {
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    const Case cases[] = {
        {{"--test", tests.string(), "--scripts", scripts.string(), "--server", "http://127.0.0.1:1/vantigo"},
         "the game did not boot: the loading screen says: The game server cannot be reached."},
        {{"--test", (dir / "nowhere").string()}, "vok: no test folder or file at "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.args), 1) << Output();
        EXPECT_NE(Output().find(c.says), std::string::npos) << Output();
    }
    // The output file holds the last case only, the missing folder.
    EXPECT_EQ(LastLine(), "vok: no test folder or file at " + (dir / "nowhere").string());
}

}  // namespace
