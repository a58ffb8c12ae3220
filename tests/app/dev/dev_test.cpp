// The developer's run on the real boot (the dev server on loopback, the demo scripts in a folder of the
// test's own): the scripts reboot when a file changes or on F5 and come back to the title screen on
// the new code, a file that does not compile leaves the running scripts alone, and F3's overlay splits
// the frame time.
#include <gtest/gtest.h>

#include <unistd.h>

#include <lua.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/dev_tools.h"
#include "app/script_reload.h"
#include "engine/console/frame_time_overlay.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/input/scripted_source.h"
#include "engine/ui/text.h"
#include "shell/boot/launcher.h"
#include "shell/net/net_logic.h"
#include "shell/script/lua_script_mgr.h"
#include "shell/script/script.h"
#include "tests/app/boot/boot_fixture.h"
#include "tests/tools/devserver/test_server.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string ReadText(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

engine::GameObject* Below(engine::GameObject* parent, const std::string& path) {
    engine::Transform* t = parent ? parent->transform()->Find(path) : nullptr;
    return t ? t->gameObject() : nullptr;
}

// The demo game booted from a copy of its scripts, with the developer's tools in the frame as the app
// has them: the input (a scripted one, for the keys), the frame-time overlay, and the reboot.
class DevRunTest : public ::testing::Test {
protected:
    fs::path folder = fs::temp_directory_path() / ("vok-dev-" + std::to_string(::getpid()));
    std::unique_ptr<boottest::Boot> boot;
    engine::ScriptedInputSource* keys = nullptr;
    std::unique_ptr<engine::Input> input;
    engine::FrameTimeOverlay overlay;
    std::unique_ptr<ScriptReload> reload;
    std::unique_ptr<DevTools> tools;

    void SetUp() override {
        fs::remove_all(folder);
        fs::copy(testing_devserver::SourceDir() / "game" / "lua", folder, fs::copy_options::recursive);
        boottest::BootOptions options = boottest::DemoGame();
        options.scriptsFolder = folder.string();
        boot = std::make_unique<boottest::Boot>(R"({"gameVoice":"true"})", "", options);
        boot->scriptFrames = 0;  // the folder is read at once, as the app reads it
        auto source = std::make_unique<engine::ScriptedInputSource>();
        keys = source.get();
        input = std::make_unique<engine::Input>(std::move(source));
        boot->e.AddSubsystem(input.get());
        boot->e.AddSubsystem(&overlay);
        reload = std::make_unique<ScriptReload>(ScriptReload::Options{folder.string(), 0ms, {}});
        tools =
            std::make_unique<DevTools>(boot->e, &overlay, reload.get(), [this] { return boot->launcher; });
        boot->e.AddSubsystem(tools.get());
    }
    void TearDown() override {
        boot->e.RemoveSubsystem(tools.get());
        boot->e.RemoveSubsystem(&overlay);
        boot->e.RemoveSubsystem(input.get());
        boot.reset();
        fs::remove_all(folder);
    }

    engine::GameObject* Title() { return Below(boot->launcher->BaseCanvas.Get(), "TitlePanel"); }
    bool TitleShown() {
        engine::GameObject* title = Title();
        return title && title->activeInHierarchy() && !boot->launcher->LoadingCanvas->activeSelf();
    }
    void Append(const std::string& file, const std::string& text) {
        std::string was = ReadText(folder / file);
        std::ofstream(folder / file) << was << text;
    }
    // `text` into a module's file, before its closing "return M".
    void AddToModule(const std::string& file, const std::string& text) {
        std::string was = ReadText(folder / file);
        was.insert(was.rfind("return M"), text);
        std::ofstream(folder / file) << was;
    }
    void PressKey(int functionKey) {
        engine::RawInput frame;
        frame.functionKeysDown = static_cast<std::uint16_t>(1u << (functionKey - engine::kKeyF1));
        keys->Push(frame);
    }
};

// What a reboot puts back: the title screen as the boot first showed it, on the new code, with nothing
// left of the old scripts' world: their objects, their changes to the screen, and the answers still on
// their way to them.
TEST_F(DevRunTest, AChangedFileRebootsTheScriptsToTheTitleOnTheNewCode) {
    ASSERT_TRUE(boot->Run([&] { return TitleShown(); }));
    LuaScriptMgr* oldScripts = LuaScriptMgr::Instance;

    // The old scripts have gone on from the title: another screen, a reward, an object of their own
    // kept across scene loads, and a server call whose answer is still out when the reboot comes.
    boot->server->Inject({devserver::FaultKind::Delay, 200, 400ms, 0, false, "/vantigo/game/sync"});
    oldScripts->DoString(R"(
        Launcher.Instance.LoadingCanvas:SetActive(true)
        Launcher.NetLogic:CallCloudFunction("/game/sync", {}, function() XDebug.LogInfo("T:old answer") end,
            function() XDebug.LogInfo("T:old failure") end)
    )",
                         "t");
    Below(Title(), "RewardText")->GetComponent<engine::Text>()->SetText("Reward: from the old run");
    engine::DontDestroyOnLoad(engine::GameObject::Create("OldScriptsThing"));

    engine::log::Capture log;
    AddToModule("title.lua", "function M.Shown() return 'new title code' end\nT_loaded = M.Shown()\n");
    ASSERT_TRUE(boot->Run([&] { return reload->reboots() == 1; }));

    // The new scripts put the loading screen away once the level objects are in, as at the boot.
    ASSERT_TRUE(boot->Run([&] { return TitleShown(); }));
    EXPECT_EQ(Below(Title(), "RewardText")->GetComponent<engine::Text>()->text(), "");
    EXPECT_EQ(engine::GameObject::Find("OldScriptsThing"), nullptr);
    ASSERT_NE(LuaScriptMgr::Instance, nullptr);
    EXPECT_EQ(LuaScriptMgr::Instance->GetFromLua<std::string>("T_loaded"), "new title code");
    EXPECT_EQ(log.Count("GameMgr: Start"), 1u);
    EXPECT_EQ(boot->launcher->gameObject()->GetComponents<Script>().size(), 1u);

    // The old call's answer comes, and goes nowhere; the queue goes on.
    ASSERT_TRUE(boot->Run([&] { return !Launcher::NetLogic->Busy(); }));
    boot->Frames(3);
    EXPECT_FALSE(log.Contains("T:old"));
    EXPECT_FALSE(log.Contains(engine::log::Level::Error, "")) << ::testing::PrintToString(log.Texts());

    // The new title's button plays the advert as the first one did: the host's event reaches the new
    // scripts.
    LuaScriptMgr::Instance->DoString(
        R"(Launcher.Instance.devices:CallNativeAsync("callNativeVideo", '{"position":1}'))", "t");
    ASSERT_TRUE(boot->Run([&] { return log.Contains("GameMgr: Reward: 100 coins"); }));
}

TEST_F(DevRunTest, AFileThatDoesNotCompileIsNamedWithItsLineAndTheRunningScriptsGoOn) {
    ASSERT_TRUE(boot->Run([&] { return TitleShown(); }));
    LuaScriptMgr* running = LuaScriptMgr::Instance;
    running->DoString("still_here = 1", "t");
    engine::log::Capture log;
    AddToModule("prompt.lua", "function M.Broken(\n");
    boot->Frames(4);

    EXPECT_EQ(reload->reboots(), 0);
    EXPECT_EQ(reload->refusals(), 1);
    EXPECT_TRUE(log.Contains(engine::log::Level::Error, "scripts not rebooted: prompt.lua:23:"))
        << ::testing::PrintToString(log.Texts());
    EXPECT_EQ(LuaScriptMgr::Instance, running);
    EXPECT_EQ(running->GetFromLua<int>("still_here"), 1);
    EXPECT_EQ(boot->launcher->gameObject()->GetComponents<Script>().size(), 1u);
    EXPECT_TRUE(TitleShown());

    // Mended, the folder reboots.
    std::string text = ReadText(folder / "prompt.lua");
    text.erase(text.find("function M.Broken("), std::string("function M.Broken(\n").size());
    std::ofstream(folder / "prompt.lua") << text;
    ASSERT_TRUE(boot->Run([&] { return reload->reboots() == 1; }));
    EXPECT_NE(LuaScriptMgr::Instance, nullptr);
    EXPECT_TRUE(boot->Run([&] { return TitleShown(); }));
}

TEST_F(DevRunTest, F5RebootsByHandAndF3TogglesTheFrameTimes) {
    ASSERT_TRUE(boot->Run([&] { return TitleShown(); }));
    engine::log::Capture log;
    PressKey(engine::kKeyF5);
    boot->Frames(1);
    EXPECT_EQ(reload->reboots(), 1);
    EXPECT_TRUE(log.Contains("rebooting the scripts, as asked"));
    EXPECT_TRUE(boot->Run([&] { return TitleShown(); }));

    EXPECT_FALSE(overlay.visible());
    PressKey(engine::kKeyF3);
    boot->Frames(1);
    EXPECT_TRUE(overlay.visible());
    PressKey(engine::kKeyF3);
    boot->Frames(1);
    EXPECT_FALSE(overlay.visible());
}

// Each frame is split into four parts that add up to it: a script that spends 3 ms in every frame shows
// at least that much as scripts, and no frame reads longer than it took. It spins on the steady clock
// the frame is timed with (a function of the test's own): the scripts' os.clock is the whole process's
// processor time, which the content's and the servers' threads move on as well.
TEST_F(DevRunTest, TheOverlaysFourPartsAddUpToTheFrame) {
    Append("GameMgr.lua", R"(
function gameUpdate(dt)
    if T_spin then T_spin(0.003) end
end
)");
    ASSERT_TRUE(boot->Run([&] { return TitleShown(); }));
    lua_register(LuaScriptMgr::Instance->Env().state(), "T_spin", [](lua_State* L) {
        const auto end =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(luaL_checknumber(L, 1));
        while (std::chrono::steady_clock::now() < end) {
        }
        return 0;
    });
    overlay.SetVisible(true);
    double longest = 0;
    for (int i = 0; i < 12; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        boot->e.Step(1.0f / 60.0f);
        longest = std::max(
            longest,
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    const engine::FrameTimeStats& stats = overlay.stats();
    ASSERT_EQ(stats.Count(), 11u);  // each frame counts the one before: those after it was shown
    const engine::frame_timing::Split average = stats.Average();
    const engine::frame_timing::Split worst = stats.Worst();
    using engine::frame_timing::Part;
    EXPECT_GE(average[Part::Scripts], 3.0);
    EXPECT_NEAR(
        average[Part::Scripts] + average[Part::Shell] + average[Part::Physics] + average[Part::Rendering],
        average.Total(), 1e-9);
    EXPECT_GT(average[Part::Shell], 0.0);
    EXPECT_LE(worst.Total(), longest);
    EXPECT_GE(worst.Total(), average.Total());
}

}  // namespace
