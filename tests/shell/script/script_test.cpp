/*
 * Drives Script, the component that passes engine events on to Lua globals, by stepping an engine
 * with chosen frame times. The globals write their names into the Lua table `log`, and the tests
 * compare the order in which they were called. Adding the component runs the entry module at once,
 * so `modules` must be filled before it. Errors do not reach the test as exceptions: they are read
 * from a log capture, which has to exist before the step that raises them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "script_fixture.h"
#include "shell/script/script.h"

namespace {

// The eight required globals and the optional physics one, each appending to `log`.
const char* kAllGlobals = R"(
    log = {}
    local function rec(s) log[#log + 1] = s end
    function gameInit(rate) rec("init" .. tostring(math.tointeger(rate))) end
    function Start() rec("start") end
    function gameUpdate(dt) rec("update") end
    function gameLateUpdate(dt) rec("late") end
    function gameFixedUpdate(dt) rec("fixed") end
    function gameKeyEvent(k) rec("key" .. k) end
    function gamePause() rec("pause") end
    function gameFocus() rec("focus") end
    function gameRelease() rec("release") end
    function I_ShotcutDown() rec("shortcut") end
)";

// Sets the physics step to 0.02 s and feeds the escape key from a KeyEdge that the test presses by
// hand.
class ScriptBridgeTest : public ScriptHostTest {
protected:
    ScriptBridgeTest() {
        // The hook is static and captures this fixture, so the destructor has to clear it before
        // `escape` goes away.
        Script::EscapeKeyDown = [this] { return escape.WentDown(); };
        engine.time().fixedDeltaTime = 0.02f;
    }
    ~ScriptBridgeTest() override { Script::EscapeKeyDown = nullptr; }

    // Init and Start have already been called, or start-up has already failed, when this returns.
    Script* AddBridge() {
        go = engine::GameObject::Create("boot");
        return go->AddComponent<Script>();
    }
    void ClearLog() { host->DoString("log = {}", "t"); }

    KeyEdge escape;
    engine::GameObject* go = nullptr;
};

TEST(ScriptPhysicsRate, FollowsFloatDivisionAndTruncation) {
    // The rate is 1 / step in float, cut toward zero. 1/60 rounds up slightly as a float, so its
    // inverse is just under 60 and gives 59; 3.0 gives 0.33 and so 0. Results too large for int,
    // including the infinity from a zero step, give INT_MIN.
    const std::pair<float, int> cases[] = {
        {0.02f, 50},   {1.0f / 60.0f, 59}, {0.0f, INT_MIN}, {1e-12f, INT_MIN},
        {-0.02f, -50}, {0.5f, 2},          {3.0f, 0},
    };
    for (auto [step, rate] : cases) EXPECT_EQ(Script::PhysicsRate(step), rate) << step;
}

TEST_F(ScriptBridgeTest, AllRequiredGlobalsGiveInitThenStartThenFrames) {
    modules["GameMgr"] = kAllGlobals;
    AddBridge();
    EXPECT_EQ(Log(), "init50 start");
    ClearLog();
    engine.Step(0.02f);  // physics steps reach a behaviour once it has started
    engine.Step(0.02f);
    EXPECT_EQ(Log(), "update late fixed update late");
}

TEST_F(ScriptBridgeTest, WithoutGameKeyEventNeitherInitNorStartButFramesRun) {
    // The added line runs last in the module and removes the global again before the bridge looks
    // for it.
    modules["GameMgr"] = std::string(kAllGlobals) + "gameKeyEvent = nil";
    AddBridge();
    EXPECT_EQ(Log(), "");
    // The key is held to show that a press with no function to receive it neither raises an error
    // nor disturbs the frame.
    escape.SetHeld(true);
    engine.Step(0.02f);
    engine.Step(0.02f);
    EXPECT_EQ(Log(), "update late fixed update late");
}

TEST_F(ScriptBridgeTest, WithoutGameFixedUpdateStartupRunsAndPhysicsStepsCallNothing) {
    modules["GameMgr"] = std::string(kAllGlobals) + "gameFixedUpdate = nil";
    AddBridge();
    EXPECT_EQ(Log(), "init50 start");
    // Gets the first frame over with, as physics steps are not delivered before the bridge has
    // started.
    engine.Step(0.02f);
    ClearLog();
    // 0.04 s holds two physics steps of 0.02 s, yet neither leaves a trace.
    engine.Step(0.04f);
    EXPECT_EQ(Log(), "update late");
}

TEST_F(ScriptBridgeTest, EscapeGoesBeforeTheFrameUpdateOncePerPress) {
    modules["GameMgr"] = kAllGlobals;
    AddBridge();
    engine.Step(0.02f);
    ClearLog();
    escape.SetHeld(true);
    engine.Step(0.02f);
    engine.Step(0.02f);
    escape.SetHeld(false);
    engine.Step(0.02f);
    escape.SetHeld(true);
    engine.Step(0.02f);
    // The four frames are pressed, still held, released and pressed again, so key27 appears in the
    // first and the last only, between the physics step and the update.
    EXPECT_EQ(Log(), "fixed key27 update late fixed update late fixed update late fixed key27 update late");
}

TEST_F(ScriptBridgeTest, ASlowFrameSkipsTheTickButStillCallsLateUpdate) {
    modules["GameMgr"] = kAllGlobals;
    AddBridge();
    engine.Step(0.02f);
    auto dropped = host->GetFunction("gamePause");  // a reference the tick will release
    // Dropping the last reference only queues its release; the Lua side lets go of it in a later
    // tick, which makes the queue's length a sign of whether a tick ran.
    dropped = nullptr;
    ASSERT_EQ(host->Env().PendingReleases(), 1u);
    ClearLog();
    engine.Step(0.1f);  // slower than the smoothed frame time
    // Still 1: the slow frame left out the tick that would have emptied the queue.
    EXPECT_EQ(host->Env().PendingReleases(), 1u);
    EXPECT_NE(Log().find("late"), std::string::npos);
    engine.Step(0.02f);  // back under the smoothed time, which still remembers the slow frame
    EXPECT_EQ(host->Env().PendingReleases(), 0u);
}

TEST_F(ScriptBridgeTest, PauseResumeAndQuit) {
    modules["GameMgr"] = kAllGlobals;
    AddBridge();
    ClearLog();
    engine.SetPaused(true);
    engine.SetPaused(false);
    engine.Quit();
    // The second Quit must not call gameRelease again.
    engine.Quit();
    EXPECT_EQ(Log(), "pause focus release");
}

TEST_F(ScriptBridgeTest, AMissingEntryModuleLogsAnErrorAndRemovesTheBridge) {
    engine::log::Capture capture;
    // With the functions already there, an empty log at the end proves that the bridge holds back
    // the calls, not that there was nothing to call.
    host->DoString(kAllGlobals, "predefined");  // present, yet never called
    ClearLog();
    Script* bridge = AddBridge();
    EXPECT_TRUE(capture.Contains(engine::log::Level::Error, "module 'GameMgr' not found"));
    // Only marked at this point; the component goes away during the next step, so `bridge` must
    // not be used after it.
    EXPECT_TRUE(bridge->IsMarkedForDestroy());
    engine.Step(0.02f);
    engine.SetPaused(true);
    engine.Quit();
    EXPECT_EQ(go->GetComponent<Script>(), nullptr);
    EXPECT_EQ(Log(), "");
}

// Whatever the entry module's start-up throws, even what is no std::exception, removes the bridge.
class ThrowingEntry : public Script {
protected:
    // An int has no what(), so the logged error can only name the type, which the test looks for.
    void StartEntryModule() override { throw 42; }
};

TEST_F(ScriptBridgeTest, AStartUpErrorOfAnyKindLogsAnErrorAndRemovesTheBridge) {
    // A complete module, so that nothing except the throw can be the reason for removing the
    // bridge.
    modules["GameMgr"] = kAllGlobals;
    engine::log::Capture capture;
    go = engine::GameObject::Create("boot");
    Script* bridge = go->AddComponent<ThrowingEntry>();
    EXPECT_TRUE(bridge->IsMarkedForDestroy());
    EXPECT_TRUE(capture.Contains(engine::log::Level::Error, "int"));
    engine.Step(0.02f);
    engine.Quit();
    EXPECT_EQ(go->GetComponent<Script>(), nullptr);
    EXPECT_EQ(Log(), "");
}

TEST_F(ScriptBridgeTest, AFrameErrorIsLoggedAndTheNextFrameCallsAgain) {
    modules["GameMgr"] = std::string(kAllGlobals) + R"(
        local n = 0
        function gameUpdate() n = n + 1; log[#log + 1] = "u" .. n; if n == 1 then error("frame failed") end end)";
    AddBridge();
    ClearLog();
    engine::log::Capture capture;
    engine.Step(0.02f);
    engine.Step(0.02f);
    EXPECT_TRUE(capture.Contains(engine::log::Level::Error, "frame failed"));
    // The failed update does not take the rest of its frame with it: `late` follows u1, and the
    // second frame runs in full.
    EXPECT_EQ(Log(), "u1 late fixed u2 late");
}

// An error raised every frame is logged in full once, then summed up at most once a second, while
// every frame still calls the function; the counts add up to every call that failed.
TEST_F(ScriptBridgeTest, AnErrorEveryFrameIsLoggedOnceThenCountedOnceASecond) {
    // gameLateUpdate runs after gameUpdate has raised `calls`, so it fails in each second frame:
    // 90 times in 180 frames.
    modules["GameMgr"] = std::string(kAllGlobals) + R"(
        calls = 0
        function gameUpdate() calls = calls + 1; error("every frame") end
        function gameLateUpdate() if calls % 2 == 0 then error("every other frame") end end)";
    AddBridge();
    engine::log::Capture capture;
    for (int i = 0; i < 180; ++i) engine.Step(1.0f / 60.0f);
    // Quitting writes out the repeats counted since the last summary; without it the sums below
    // would fall short.
    engine.Quit();
    EXPECT_EQ(host->GetFromLua<int>("calls"), 180);

    struct Tally {
        std::size_t full = 0, lines = 0;
        std::uint64_t repeats = 0;
    };
    // Adds up the error lines of one function: a line without the repeat phrase is a full report
    // and must carry a traceback, the others hold a count.
    auto tally = [&](const std::string& where, const std::string& message) {
        Tally t;
        for (auto& l : capture.Lines()) {
            if (l.level != engine::log::Level::Error || l.text.rfind(where + ": ", 0) != 0) continue;
            if (l.text.find(message) == std::string::npos) continue;
            ++t.lines;
            auto at = l.text.find("the same error ");
            if (at == std::string::npos) {
                ++t.full;
                EXPECT_NE(l.text.find("stack traceback:"), std::string::npos) << l.text;
            } else {
                // "the same error " is 15 characters long, so the number starts right behind it.
                t.repeats += std::stoull(l.text.substr(at + 15));
            }
        }
        return t;
    };
    Tally every = tally("gameUpdate", "every frame");
    EXPECT_EQ(every.full, 1u);
    // 180 failures, of which one was logged in full, leave 179 to be counted.
    EXPECT_EQ(every.repeats, 179u);
    EXPECT_LE(every.lines, 5u) << "three seconds of frames, a line a second at most, and the last count";
    Tally other = tally("gameLateUpdate", "every other frame");
    EXPECT_EQ(other.full, 1u);
    // 90 failures less the one logged in full.
    EXPECT_EQ(other.repeats, 89u);
    EXPECT_LE(other.lines, 5u);
}

TEST(ScriptErrorLog, AnErrorsTextIsCutToItsFirstLines) {
    std::string text;
    for (int i = 0; i < 1000; ++i) text += "line " + std::to_string(i) + "\n";
    std::string cut = ScriptErrorLog::CutLines(text, 40);
    // 39 line breaks between the 40 kept lines and one before the closing note. The text's own
    // final line break does not count as a further line, so the note says 960, not 961.
    EXPECT_EQ(std::count(cut.begin(), cut.end(), '\n'), 40);
    const std::string tail = "line 39\n\t\u2026 (960 more lines)";
    // Keeps the subtraction in the next line from wrapping below zero.
    ASSERT_GE(cut.size(), tail.size());
    EXPECT_EQ(cut.substr(cut.size() - tail.size()), tail);
    // A text with exactly as many lines as allowed stays as it is, without a note.
    EXPECT_EQ(ScriptErrorLog::CutLines("one\ntwo", 2), "one\ntwo");
    EXPECT_EQ(ScriptErrorLog::CutLines("one\ntwo\nthree", 2), "one\ntwo\n\t\u2026 (1 more lines)");
}

}  // namespace
