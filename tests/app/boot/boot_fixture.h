// The start scene booted against the dev server on loopback, frame by frame, for the boot's tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_core.h"
#include "app/content_catalog.h"
#include "engine/catalog/catalog.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/http/http_client.h"
#include "engine/ui/image.h"
#include "shell/audio/audio_player.h"
#include "shell/boot/launcher.h"
#include "shell/devices/android_devices.h"
#include "shell/net/net_logic.h"
#include "shell/script/script.h"
#include "shell/script/text_file_cache.h"
#include "tests/app/game_content.h"
#include "tests/support/pump.h"
#include "tests/support/scripted_host.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/devserver/test_server.h"

namespace boottest {

namespace fs = std::filesystem;

inline const char* kGameMgr = R"(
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

struct BootOptions {
    bool fakeHost = false;      // the simulated host instead of a scripted Android host
    std::string accessKey;      // the canned access key of the simulated user
    std::string scriptsFolder;  // empty: a GameMgr of the test's own that logs what it receives
    bool gameContent = false;   // the game's packed content, served by the dev server, in a catalog
};

// The simulated host, the demo scripts of game/lua and the game's content, as a desktop run has them.
inline BootOptions DemoGame() {
    BootOptions o;
    o.fakeHost = true;
    o.gameContent = true;
    o.accessKey = "0123456789abcdef0123456789abcdef_4242";
    o.scriptsFolder = (testing_devserver::SourceDir() / "game" / "lua").string();
    return o;
}

// The app's own windowless core (engine, HTTP client, host messages, start scene) with the test's
// host, servers and scripts in the boot's settings.
struct Boot {
    // Declared early so that they stop late, after the boot's requests to them have gone with the scene.
    std::unique_ptr<devserver::DevServer> server = testing_devserver::StartServer();
    // With gameContent: the packed game and a server of its own for it, so that the game server's log
    // and faults stay the game's.
    std::unique_ptr<testing_game::GameContent> content;
    std::unique_ptr<devserver::DevServer> contentServer;
    AppCore app;
    engine::Engine& e = app.engine();
    engine::http::HttpClient& http = app.http();
    int scriptFrames = 1;  // frames the script source takes to finish
    // The host as a phone would list it; the test decides the environment and the sound setting.
    std::shared_ptr<testing_support::ScriptedHost> host = std::make_shared<testing_support::ScriptedHost>();
    testing_support::TempDir scripts{"boot"};
    Launcher* launcher = nullptr;
    std::vector<float> bar;  // the loading bar after each frame, as it changed
    std::unique_ptr<engine::catalog::AssetCatalog> catalog;  // with gameContent

    explicit Boot(const std::string& listing, const std::string& testBase = "", BootOptions options = {}) {
        e.time().fixedDeltaTime = 0.02f;
        if (options.gameContent) {
            content = std::make_unique<testing_game::GameContent>();
            devserver::Options served = testing_devserver::TestOptions();
            served.contentDir = content->served();
            contentServer = testing_devserver::StartServer(served);
            catalog = OpenContentCatalog(content->At(contentServer->BaseUrl()), http, nullptr).catalog;
        }
        host->listing = listing;
        std::ofstream(scripts / "GameMgr.lua") << kGameMgr;
        launcher = &app.BuildBoot({listing, options.accessKey});
        BootSettings& s = launcher->settings;
        s.net.testBaseUrl = testBase.empty() ? server->BaseUrl() + "/vantigo" : testBase;
        s.fake.presetAccessKey = options.accessKey;
        if (!options.fakeHost) {
            s.addDevices = [this](engine::GameObject* go) {
                auto h = host;
                return go->AddComponent<AndroidDevices>([h] { return std::shared_ptr<HostActivity>(h); });
            };
        }
        std::string folder = options.scriptsFolder.empty() ? scripts.string() : options.scriptsFolder;
        // The source finishes `scriptFrames` frames after it starts, so the bar's first value is 0.
        s.scriptSource = [this, folder](const std::string&, std::function<void()> done) {
            auto source = InstallDevLuaFileCache(folder);
            launcher->StartCoroutine([](std::function<void()> d, int frames) -> engine::Co {
                for (int i = 0; i < frames; ++i) co_await engine::NextFrame{};
                d();
            }(std::move(done), scriptFrames));
            return std::static_pointer_cast<ITextFileCache>(source);
        };
    }
    // The scene's objects hold on to the catalog's assets: they go first.
    ~Boot() { app.Shutdown(); }
    Boot(const Boot&) = delete;
    Boot& operator=(const Boot&) = delete;
    bool TookOver() { return launcher->gameObject()->GetComponent<Script>() != nullptr; }

    void Frame() {
        e.Step(1.0f / 60.0f);
        float f = launcher->loadingFillBar->fillAmount();
        if (bar.empty() || bar.back() != f) bar.push_back(f);
        http.Wait(std::chrono::milliseconds(2));
    }
    // Frames of 1/60 s until `until` holds or ten seconds of wall time pass.
    bool Run(const std::function<bool()>& until) {
        return testing_support::PumpUntil(until, std::chrono::seconds(10), [&] { Frame(); });
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
};

inline std::size_t IndexOf(const std::vector<std::string>& lines, const std::string& fragment,
                           std::size_t from = 0) {
    for (std::size_t i = from; i < lines.size(); ++i)
        if (lines[i].find(fragment) != std::string::npos) return i;
    return lines.size();
}

}  // namespace boottest
