#include "shell/boot/launcher.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "engine/catalog/catalog.h"
#include "engine/core/engine.h"
#include "engine/core/errors.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/json/json.h"
#include "engine/ui/image.h"
#include "shell/audio/audio_player.h"
#include "shell/boot/startup_error_panel.h"
#include "shell/devices/base_devices.h"
#include "shell/input/input_manager.h"
#include "shell/net/local_net_data.h"
#include "shell/net/net_logic.h"
#include "shell/net/rsa.h"
#include "shell/script/lua_script_mgr.h"
#include "shell/script/rel_lua_file_cache.h"
#include "shell/script/script.h"
#include "shell/script/text_file_cache.h"

Launcher::Launcher() = default;

Launcher::~Launcher() {
    // Before the members go: a module asking for the services meanwhile must not reach a boot that is
    // half taken apart. The static handles to the owned services read as null by themselves.
    Withdraw();
    if (Instance == this) Instance = nullptr;
}

void Launcher::Awake() {
    Instance = this;
    Publish();
}

void Launcher::OnDestroy() {
    if (Instance == this) Instance = nullptr;
    Withdraw();
}

BaseDevices* Launcher::DeviceBridge() {
    return devices.Get();
}

::NetLogic* Launcher::RequestQueue() {
    return NetLogic.Get();
}

::LocalNetData* Launcher::CannedResponses() {
    return LocalNetData.Get();
}

engine::GameObject* Launcher::SimulatedHostLayer() {
    return FakeAdsCanvas.Get();
}

::InputManager* Launcher::Input() {
    return inputManager.Get();
}

void Launcher::Start() {
    engine::log::Info("Launcher:Start");
    // The boot object is the service registry for the whole run, and the user interface root holds
    // the layers the scripts keep using in every scene they load after this one.
    engine::DontDestroyOnLoad(gameObject());
    if (UI) engine::DontDestroyOnLoad(UI.Get());

    // The scene provides these two; the services made below use both, so a scene without them is
    // refused here rather than failing later in some callback.
    if (!LocalNetData) throw std::logic_error("Launcher: LocalNetData is not set");
    if (!AudioPlayer) throw std::logic_error("Launcher: AudioPlayer is not set");
    LocalNetData->Init();
    AudioPlayer->Init();

    // The game is played with one finger: a second touch must not turn into a second pointer.
    if (engine::Input::Current()) engine::Input::SetMultiTouchEnabled(false);
    inputManagerOwned_ = std::make_unique<::InputManager>();
    inputManager = inputManagerOwned_.get();

    // A run that cannot work at all says so, rather than a loading screen that never ends.
    if (!settings.startupFailure.empty()) {
        engine::log::Error("Launcher: the boot cannot start: " + settings.startupFailure);
        ShowStartupError(settings.startupFailure, nullptr);
        return;
    }
    devices = settings.addDevices ? settings.addDevices(gameObject())
                                  : AddDevices(gameObject(), settings.hostMode, settings.fake);
    StartWithDevices();
}

void Launcher::StartWithDevices() {
    // The device bridge comes before the request queue, which reads the environment and sends the
    // listing as headers. The host shows its own loading screen until it is told that ours is up:
    // when the listing fails it is told all the same, so that the player sees why the game stops.
    if (!devices) return ShowStartupError(kCannotStart, nullptr);  // the bridge was destroyed meanwhile
    try {
        if (!devicesInitialised_) devices->Init();
        devicesInitialised_ = true;
        devices->ListDeviceInfo();
    } catch (const std::exception& e) {
        engine::log::Error(std::string("Launcher: the device bridge cannot be used: ") + e.what());
        if (devicesInitialised_) engine::Guarded("Launcher: hideLoading", [this] { HideHostLoading(); });
        ShowStartupError(kDeviceInfoUnreadable, [this] {
            HideStartupError();
            StartWithDevices();
        });
        return;
    }
    HideHostLoading();

    if (!settings.http) throw std::logic_error("Launcher: no HTTP client to send through");
    // Every sign of the run (the scripts' GenSign, the simulated host's advert call) is encrypted with
    // the key of the server that this run talks to.
    RSA::SetServerPublicKey(settings.net.serverPublicKey);
    netLogicOwned_ = std::make_unique<::NetLogic>(*devices, *settings.http, settings.net);
    NetLogic = netLogicOwned_.get();
    luaScriptMgr_ = std::make_unique<LuaScriptMgr>();

    // The three start-up tasks run side by side and may complete in any order. The message request,
    // though started with the others, waits behind the configuration request: the queue sends one
    // request at a time, in the order they were made.
    parallelTask_->AddTask(ScriptsTask());
    parallelTask_->AddTask(ConfigTask());
    parallelTask_->AddTask(MessageTask());
    parallelTask_->DoTask([this] { OnAllDone(); });

    // The host's sound setting decides both volumes, and the music plays under the loading screen.
    // The host spells booleans as it likes ("True", "true"), hence the lower-casing.
    std::string voice = devices->GetDeviceInfo("gameVoice", "true");
    std::transform(voice.begin(), voice.end(), voice.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    float volume = voice == "true" ? 1.0f : 0.0f;
    AudioPlayer->SetBgmVolume(volume);
    AudioPlayer->SetEffectVolume(volume);
    AudioPlayer->PlayBGM("sound/bgm");

    ShowDiagnostics();
}

void Launcher::ShowDiagnostics() {
    // Players of the released game never see the log console or the frame meter; every other
    // environment is someone testing, who wants both.
    if (devices->GetENV() != "production") {
        if (DebugConsole) DebugConsole->SetActive(true);
        if (FPSCanvas) FPSCanvas->SetActive(true);
    }
}

void Launcher::HideHostLoading() {
    if (hostLoadingHidden_) return;
    devices->CallNativeAsync("hideLoading", "");
    hostLoadingHidden_ = true;
}

std::shared_ptr<FunctionTask> Launcher::ConfigTask() {
    return std::make_shared<FunctionTask>(
        [this](std::function<void()> done) { RequestConfig(std::move(done)); });
}

void Launcher::RequestConfig(std::function<void()> done) {
    NetLogic->CallCloudFunction(
        "/game/config", {},
        [this, done](const std::string& text) {
            // Not JSON (a captive portal's page, say), or no "result": the task stays incomplete and
            // ConfigData as it was, and the player may ask for the configuration again.
            try {
                engine::json::Value answer = engine::json::Value::Parse(text);
                const engine::json::Value* result = answer.IsObject() ? answer.Find("result") : nullptr;
                if (!result) throw std::runtime_error("the answer has no member \"result\"");
                ConfigData = result->IsString() ? result->AsString() : result->Write();
            } catch (const std::exception& e) {
                engine::log::Error(std::string("Launcher: the configuration answer cannot be used: ") +
                                   e.what());
                ShowStartupError(kServerAnswerUnreadable, [this, done] {
                    HideStartupError();
                    RequestConfig(done);
                });
                return;
            }
            done();
        },
        [this](int code) { ShowRequestFailed(code); });
}

std::shared_ptr<FunctionTask> Launcher::MessageTask() {
    return std::make_shared<FunctionTask>([this](std::function<void()> done) {
        NetLogic->CallCloudFunction(
            "/game/message", {},
            [this, done](const std::string& text) {
                UserLocalData = text;
                done();
            },
            [this](int code) { ShowRequestFailed(code); });
    });
}

std::shared_ptr<FunctionTask> Launcher::ScriptsTask() {
    return std::make_shared<FunctionTask>(
        [this](std::function<void()> done) { LoadScripts(std::move(done)); });
}

void Launcher::LoadScripts(std::function<void()> done) {
    // A source that could not load its modules holds the boot here: taking over would only find no
    // entry module. Loading again helps when the content could not be downloaded or checked, or when
    // the content's catalog could not be read.
    auto finished = [this, done] {
        if (auto failure = scriptSource_ ? scriptSource_->Failure() : std::nullopt) {
            engine::log::Error("Launcher: the scripts could not be loaded: " + failure->reason);
            if (failure->retryable)
                return ShowStartupError(kContentDownloadFailed, [this, done] {
                    HideStartupError();
                    LoadScripts(done);
                });
            // No remote catalog at all (its server could not be reached, and none was cached): the
            // catalog reads it again first, and the scripts' load waits for that.
            auto* catalog = engine::catalog::AssetCatalog::Current();
            if (!catalog || !catalog->CanRetryInitialize()) return ShowStartupError(kCannotStart, nullptr);
            return ShowStartupError(kContentUnavailable, [this, done] {
                HideStartupError();
                if (auto* c = engine::catalog::AssetCatalog::Current()) c->RetryInitializeAsync().Release();
                LoadScripts(done);
            });
        }
        done();
    };
    if (settings.scriptSource)
        scriptSource_ = settings.scriptSource(settings.dataPath, std::move(finished));
    else
        scriptSource_ = RelLuaFileCache::Create(settings.dataPath, std::move(finished));
}

void Launcher::Update() {
    if (::InputManager* input = inputManager.Get()) input->Update();
    if (!parallelTask_->isComplete && loadingFillBar)
        loadingFillBar->SetFillAmount(parallelTask_->PercentComplete() * 0.5f);
}

void Launcher::ShowRequestFailed(int code) {
    // Three tries have failed and the queue holds the request: Retry gives it three more.
    const std::string& message =
        code == static_cast<int>(engine::http::Result::ProtocolError)         ? kServerTrouble
        : code == static_cast<int>(engine::http::Result::DataProcessingError) ? kServerAnswerUnreadable
                                                                              : kServerUnreachable;
    ShowStartupError(message, [this] {
        HideStartupError();
        if (::NetLogic* net = NetLogic.Get()) net->Retry();
    });
}

void Launcher::ShowStartupError(const std::string& message, ACTION retry) {
    startupError_ = message;
    startup_error_panel::Show(serverErrorPanel.Get(), message, std::move(retry));
}

void Launcher::HideStartupError() {
    startupError_.clear();
    if (engine::GameObject* panel = serverErrorPanel.Get()) panel->SetActive(false);
}

void Launcher::OnAllDone() {
    if (loadingFillBar) loadingFillBar->SetFillAmount(parallelTask_->PercentComplete() * 0.5f);
    HideStartupError();
    if (taskCount_ != 0) return;  // the takeover waits; nothing else happens either
    LuaScript();
    _LuaFuncDevicesEvent = luaScriptMgr_->GetFunctionString("DevicesEvent");
}

void Launcher::LuaScript() {
    // A replayed run draws the scripts' random numbers as its recording did.
    if (settings.scriptSeed) luaScriptMgr_->SeedRandom(*settings.scriptSeed);
    Script* bridge = gameObject()->AddComponent<Script>();
    // An entry module that fails has removed its bridge, and with it the only way off this screen.
    if (bridge->IsMarkedForDestroy()) ShowStartupError(kCannotStart, nullptr);
}

void Launcher::RebootScripts(const std::function<void()>& rebuildScene) {
    if (!parallelTask_->isComplete) throw std::logic_error("Launcher: the scripts have not taken over yet");
    engine::log::Info("Launcher: rebooting the scripts");
    engine::Engine& e = *engine::Engine::Current();
    // The old scripts hear nothing more: not a frame, not a host event, not a callback.
    if (Script* bridge = gameObject()->GetComponent<Script>()) e.DestroyImmediate(bridge);
    _LuaFuncDevicesEvent = {};
    if (scriptSource_) scriptSource_->Close();
    scriptSource_.reset();
    luaScriptMgr_.reset();
    inputManagerOwned_.reset();
    HideStartupError();

    rebuildScene();
    if (UI) engine::DontDestroyOnLoad(UI.Get());
    if (!devices) return ShowStartupError(kCannotStart, nullptr);  // the bridge went with the scene
    // The simulated host finds its panels in the scene; the new scene has new ones.
    engine::Guarded("Launcher: the device bridge's Init", [this] { devices->Init(); });
    ShowDiagnostics();

    inputManagerOwned_ = std::make_unique<::InputManager>();
    inputManager = inputManagerOwned_.get();
    luaScriptMgr_ = std::make_unique<LuaScriptMgr>();
    LoadScripts([this] { OnAllDone(); });
}
