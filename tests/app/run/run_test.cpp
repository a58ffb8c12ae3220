// The vok executable run headless as a separate process: what it does with a configuration it cannot
// use, with a log file it cannot open, and with SIGTERM or SIGINT.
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

TEST_F(Vok, AConfigurationItCannotUseEndsTheRunWithCodeTwoBeforeAWindowOpens) {
    const fs::path bad = dir / "bad.toml";
    std::ofstream(bad) << "[net]\nrequest_timeout_seconds = inf\n";
    for (const fs::path& config : {bad, dir.path()}) {
        EXPECT_EQ(Run({"--config", config.string(), "--frames", "5"}), 2) << Output();
        std::string text = Output();
        EXPECT_NE(text.find("vok: " + config.string()), std::string::npos) << text;
        EXPECT_EQ(text.find("render device"), std::string::npos) << "a window was opened:\n" << text;
    }
}

TEST_F(Vok, ALogFileThatCannotBeOpenedLeavesTheConsoleLogAndAWarning) {
    fs::create_directories(data / "vok.log");  // a folder where the file should be
    EXPECT_EQ(Run({"--frames", "5", "--server", "http://127.0.0.1:1/vantigo"}), 0) << Output();
    std::string text = Output();
    EXPECT_NE(text.find("cannot open the log file"), std::string::npos) << text;
    EXPECT_NE(text.find("Launcher:Start"), std::string::npos) << "the console log goes on:\n" << text;
    EXPECT_NE(text.find("frames: 5"), std::string::npos) << text;
}

// A content cache that cannot be made is said on the loading screen (and in the summary, for a
// headless run), with the reason in the log, instead of a boot that waits for content for ever.
TEST_F(Vok, AContentCacheThatCannotBeMadeIsSaidOnTheLoadingScreen) {
    fs::create_directories(data);
    std::ofstream(data / "content-cache") << "a file where the folder should be";
    EXPECT_EQ(Run({"--frames", "5", "--server", "http://127.0.0.1:1/vantigo", "--content-base",
                   "http://127.0.0.1:1/content/"}),
              0)
        << Output();
    std::string text = Output();
    EXPECT_NE(text.find("cannot use the content cache"), std::string::npos) << text;
    EXPECT_NE(text.find("loading screen says: The game cannot store its content on this device"),
              std::string::npos)
        << text;
}

// A recorded run replays to the state it ended in, with the server gone, and says so; a recording that
// does not lead there ends the replay with code 3, for a script to see.
TEST_F(Vok, ARecordedRunReplaysToItsStateAndAReplayThatEndsElsewhereFails) {
    const fs::path recording = dir / "run.rec";
    const std::string scripts = (testing_devserver::SourceDir() / "game" / "lua").string();
    {
        auto server = testing_devserver::StartServer();
        ASSERT_EQ(Run({"--frames", "120", "--scripts", scripts, "--server", server->BaseUrl() + "/vantigo",
                       "--record", recording.string(), "--profile", "notch"}),
                  0)
            << Output();
    }
    const std::string recorded = Output();
    const auto at = recorded.find("state digest: ");
    ASSERT_NE(at, std::string::npos) << recorded;
    const std::string digest = recorded.substr(at, recorded.find('\n', at) - at);
    EXPECT_NE(recorded.find("scripts took over: yes"), std::string::npos) << recorded;

    ASSERT_EQ(Run({"--replay", recording.string(), "--scripts", scripts}), 0) << Output();
    std::string replayed = Output();
    EXPECT_NE(replayed.find("frames: 120"), std::string::npos) << replayed;
    EXPECT_NE(replayed.find(digest), std::string::npos) << replayed;
    EXPECT_NE(replayed.find("replay: the state matches the recording"), std::string::npos) << replayed;

    // The same recording without the server's answer to the message request: the boot never ends.
    std::string text = ReadText(recording);
    const auto answer = text.rfind('\n', text.find("\"answer\":2")) + 1;
    text.erase(answer, text.find('\n', answer) + 1 - answer);
    std::ofstream(recording) << text;
    EXPECT_EQ(Run({"--replay", recording.string(), "--scripts", scripts}), 3) << Output();
    replayed = Output();
    EXPECT_NE(replayed.find("scripts took over: no"), std::string::npos) << replayed;
    EXPECT_NE(replayed.find("replay: the state differs from the recording's"), std::string::npos) << replayed;
}

// SIGTERM and SIGINT end the run as closing the window would, whether the scripts are idle or stuck
// in a loop (which is interrupted): the quit moment runs once, the settings store is closed (its
// write-ahead log is gone) and the summary is printed.
TEST_F(Vok, ASignalEndsTheRunCleanlyEvenWhileAScriptLoops) {
    auto server = testing_devserver::StartServer();
    const fs::path scripts = dir / "lua";
    fs::create_directories(scripts);
    std::ofstream(scripts / "GameMgr.lua") << R"(
frames = 0
function gameInit(n) end
function Start() XDebug.LogInfo("T:started") end
function gameUpdate(dt)
    frames = frames + 1
    if frames == 10 then
        XDebug.LogInfo(looping and "T:looping" or "T:idle")
        while looping do end
    end
end
function gameLateUpdate(dt) end
function gameKeyEvent(k) end
function gamePause() end
function gameFocus() end
function gameRelease() XDebug.LogInfo("T:release") end
function I_ShotcutDown(n) end
)";
    struct Case {
        int sig;
        bool loops;
    };
    for (Case c : {Case{SIGTERM, true}, Case{SIGINT, false}}) {
        SCOPED_TRACE(c.sig == SIGTERM ? "SIGTERM while looping" : "SIGINT while idle");
        std::string script = ReadText(scripts / "GameMgr.lua");
        std::ofstream(scripts / "settings.lua") << "";
        std::ofstream(scripts / "GameMgr.lua") << "looping = " << (c.loops ? "true" : "false") << "\n"
                                               << script.substr(script.find("frames = 0"));
        Start({"--frames", "100000", "--scripts", scripts.string(), "--server",
               server->BaseUrl() + "/vantigo"});
        const std::string mark = c.loops ? "T:looping" : "T:idle";
        testing_support::PumpUntil([&] { return Output().find(mark) != std::string::npos; }, 20s,
                                   [] { std::this_thread::sleep_for(20ms); });
        ASSERT_NE(Output().find(mark), std::string::npos) << Output();
        std::this_thread::sleep_for(100ms);
        ::kill(pid, c.sig);
        EXPECT_EQ(Wait(10s), 0) << Output();
        std::string text = Output();
        EXPECT_EQ(Count(text, "interrupted"), c.loops ? 1u : 0u) << text;
        EXPECT_EQ(Count(text, "T:release"), 1u) << text;
        EXPECT_NE(text.find(std::string("ended by: ") + (c.sig == SIGTERM ? "SIGTERM" : "SIGINT")),
                  std::string::npos)
            << text;
        EXPECT_TRUE(fs::exists(data / "prefs.sqlite"));
        EXPECT_FALSE(fs::exists(data / "prefs.sqlite-wal")) << "the settings store was not closed";
    }
}

}  // namespace
