// The whole boot against the dev server on loopback: the start scene, the services in order, the two
// start-up requests one after the other, the loading bar, the takeover and what the scripts receive.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/start_scene.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/http/http_client.h"
#include "engine/ui/image.h"
#include "shell/audio/audio_player.h"
#include "shell/boot/bind_boot.h"
#include "shell/boot/launcher.h"
#include "shell/devices/android_devices.h"
#include "shell/net/net_logic.h"
#include "shell/script/script.h"
#include "shell/script/text_file_cache.h"
#include "tests/tools/devserver/test_server.h"

namespace fs = std::filesystem;

namespace {

const char* kGameMgr = R"(
function gameInit(n) XDebug.LogInfo("T:gameInit " .. string.format("%d", n)) end
function Start() XDebug.LogInfo("T:Start") end
function gameUpdate(dt) end
function gameLateUpdate(dt) end
function gameFixedUpdate(dt) end
function gameKeyEvent(k) end
function gamePause() end
function gameFocus() end
function gameRelease() end
function I_ShotcutDown(n) end
function DevicesEvent(text) XDebug.LogInfo("T:event " .. text) end
)";

// The host as a phone would list it; the test decides the environment and the sound setting.
class ScriptedHost : public HostActivity {
public:
    std::string listing;
    std::vector<std::string> async;
    std::string CallNative(const std::string& function, const std::string&) override {
        return function == "listDeviceInfo" ? listing : "";
    }
    void CallNativeAsync(const std::string& function, const std::string&) override {
        async.push_back(function);
    }
};

struct Boot {
    engine::Engine e;
    engine::http::HttpClient http;
    std::unique_ptr<devserver::DevServer> server = testing_devserver::StartServer();
    std::shared_ptr<ScriptedHost> host = std::make_shared<ScriptedHost>();
    fs::path scripts = fs::temp_directory_path() / ("vok-boot-" + std::to_string(::getpid()));
    Launcher* launcher = nullptr;
    std::vector<float> bar;  // the loading bar after each frame, as it changed

    explicit Boot(const std::string& listing, const std::string& testBase = "") {
        e.AddSubsystem(&http);
        e.time().fixedDeltaTime = 0.02f;
        host->listing = listing;
        fs::create_directories(scripts);
        std::ofstream(scripts / "GameMgr.lua") << kGameMgr;
        RegisterShellBindings();
        launcher = BuildStartScene(e, {"{}", ""});
        BootSettings& s = launcher->settings;
        s.http = &http;
        s.net.testBaseUrl = testBase.empty() ? server->BaseUrl() + "/vantigo" : testBase;
        s.addDevices = [this](engine::GameObject* go) {
            auto h = host;
            return go->AddComponent<AndroidDevices>([h] { return std::shared_ptr<HostActivity>(h); });
        };
        std::string folder = scripts.string();
        // The source finishes a frame after it starts, so the bar's first value is 0.
        s.scriptSource = [this, folder](const std::string&, std::function<void()> done) {
            auto source = InstallDevLuaFileCache(folder);
            launcher->StartCoroutine([](std::function<void()> d) -> engine::Co {
                co_await engine::NextFrame{};
                d();
            }(std::move(done)));
            return std::static_pointer_cast<ITextFileCache>(source);
        };
    }
    ~Boot() {
        e.RemoveSubsystem(&http);
        fs::remove_all(scripts);
    }

    bool TookOver() { return launcher->gameObject()->GetComponent<Script>() != nullptr; }

    void Frame() {
        e.Step(1.0f / 60.0f);
        float f = launcher->loadingFillBar->fillAmount();
        if (bar.empty() || bar.back() != f) bar.push_back(f);
        http.Wait(std::chrono::milliseconds(2));
    }
    // Frames of 1/60 s until `until` holds or three seconds of wall time pass.
    bool Run(const std::function<bool()>& until) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!until()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Frame();
        }
        return true;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
};

std::size_t IndexOf(const std::vector<std::string>& lines, const std::string& fragment,
                    std::size_t from = 0) {
    for (std::size_t i = from; i < lines.size(); ++i)
        if (lines[i].find(fragment) != std::string::npos) return i;
    return lines.size();
}

}  // namespace

TEST(BootEndToEnd, BootsToTheTakeoverWithTheRequestsInOrderAndTheBarAtHalf) {
    engine::log::Capture cap;
    Boot b(R"({"env":"test","gameVoice":"true","accessKey":"0123456789abcdef0123456789abcdef_42"})");
    ASSERT_TRUE(b.Run([&] { return b.TookOver(); }));
    b.Frames(3);  // a few frames after the takeover

    auto lines = cap.Texts();
    std::size_t start = IndexOf(lines, "Launcher:Start");
    std::size_t sendConfig = IndexOf(lines, "Net : send", start);
    std::size_t gotConfig = IndexOf(lines, "Net : receive success", sendConfig);
    std::size_t sendMessage = IndexOf(lines, "Net : send", gotConfig + 1);
    std::size_t init = IndexOf(lines, "T:gameInit 50", sendMessage);
    std::size_t started = IndexOf(lines, "T:Start", init);
    ASSERT_LT(started, lines.size()) << "the boot did not reach Start";
    EXPECT_NE(lines[sendConfig].find("/game/config"), std::string::npos);
    EXPECT_NE(lines[sendMessage].find("/game/message"), std::string::npos);
    // The message request waited for the configuration answer: nothing named it before its send line.
    EXPECT_EQ(IndexOf(lines, "/game/message"), sendMessage);

    const std::vector<float> expected = {0.0f, 1.0f / 6.0f, 1.0f / 3.0f, 0.5f};
    ASSERT_EQ(b.bar.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_FLOAT_EQ(b.bar[i], expected[i]) << i;

    EXPECT_EQ(b.launcher->gameObject()->GetComponents<Script>().size(), 1u);
    EXPECT_TRUE(static_cast<bool>(b.launcher->_LuaFuncDevicesEvent));
    EXPECT_FALSE(b.launcher->ConfigData.empty());
    EXPECT_NE(b.launcher->UserLocalData.find("nickname"), std::string::npos);
    EXPECT_EQ(b.host->async, std::vector<std::string>{"hideLoading"});
    // The access key reaches no log line.
    EXPECT_FALSE(cap.Contains("0123456789abcdef0123456789abcdef"));
}

TEST(BootEndToEnd, SoundSettingAndEnvironmentDecideVolumesConsoleAndMeter) {
    struct Case {
        const char* listing;
        float volume;
        bool debugShown;
    };
    const Case cases[] = {
        {R"({"gameVoice":"TRUE"})", 1.0f, true},
        {R"({"gameVoice":"false","env":"debug"})", 0.0f, true},
        {R"({"gameVoice":"0","env":"adLog"})", 0.0f, true},
        {R"({"gameVoice":"","env":"anything"})", 0.0f, true},
        {R"({"env":"production"})", 1.0f, false},
    };
    for (const Case& c : cases) {
        Boot b(c.listing);
        b.Frames(1);  // Start has run
        EXPECT_FLOAT_EQ(b.launcher->AudioPlayer->BgmVolume(), c.volume) << c.listing;
        EXPECT_FLOAT_EQ(b.launcher->AudioPlayer->EffectVolume(), c.volume) << c.listing;
        EXPECT_EQ(b.launcher->DebugConsole->activeSelf(), c.debugShown) << c.listing;
        EXPECT_EQ(b.launcher->FPSCanvas->activeSelf(), c.debugShown) << c.listing;
    }
}

TEST(BootEndToEnd, AConfigurationAnswerWithoutResultLeavesTheBootLoading) {
    engine::log::Capture cap;
    // Every request reaches the message route, whose answer has no "result".
    Boot probe("{}");
    Boot b("{}", probe.server->BaseUrl() + "/vantigo/game/message?to=");
    // The message request follows the failed configuration handling in the queue and completes.
    ASSERT_TRUE(b.Run([&] { return !b.launcher->UserLocalData.empty(); }));
    b.Frames(10);
    EXPECT_FALSE(b.TookOver());
    EXPECT_FALSE(b.launcher->parallelTask().isComplete);
    EXPECT_TRUE(b.launcher->ConfigData.empty());
    // Scripts and message are done, the configuration is not: two of three at half the bar.
    EXPECT_FLOAT_EQ(b.launcher->loadingFillBar->fillAmount(), 1.0f / 3.0f);
    EXPECT_TRUE(cap.Contains(engine::log::Level::Error, "result"));
}

TEST(BootEndToEnd, AServerThatCannotBeReachedShowsTheRetryLine) {
    Boot b("{}", "http://127.0.0.1:1/vantigo");  // nothing listens there
    ASSERT_TRUE(b.Run([&] { return Launcher::NetLogic && Launcher::NetLogic->Held(); }));
    b.Frames(2);
    EXPECT_TRUE(b.launcher->serverErrorPanel->activeSelf());
    EXPECT_FALSE(b.TookOver());
}
