#include "shell/boot/launcher.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/json/json.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "shell/audio/audio_player.h"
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

    // The device bridge comes before the request queue, which reads the environment and sends the
    // listing as headers. The host shows its own loading screen until it is told that ours is up.
    devices = settings.addDevices ? settings.addDevices(gameObject())
                                  : AddDevices(gameObject(), settings.hostMode, settings.fake);
    devices->Init();
    devices->ListDeviceInfo();
    devices->CallNativeAsync("hideLoading", "");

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

    // Players of the released game never see the log console or the frame meter; every other
    // environment is someone testing, who wants both.
    if (devices->GetENV() != "production") {
        if (DebugConsole) DebugConsole->SetActive(true);
        if (FPSCanvas) FPSCanvas->SetActive(true);
    }
}

std::shared_ptr<FunctionTask> Launcher::ConfigTask() {
    return std::make_shared<FunctionTask>([this](std::function<void()> done) {
        NetLogic->CallCloudFunction(
            "/game/config", {},
            [this, done](const std::string& text) {
                // Not JSON, or no "result": the error goes to the log and the task stays incomplete.
                engine::json::Value answer = engine::json::Value::Parse(text);
                const engine::json::Value* result = answer.Find("result");
                if (!result) throw std::runtime_error("the configuration answer has no member \"result\"");
                ConfigData = result->IsString() ? result->AsString() : result->Write();
                done();
            },
            nullptr);
    });
}

std::shared_ptr<FunctionTask> Launcher::MessageTask() {
    return std::make_shared<FunctionTask>([this](std::function<void()> done) {
        NetLogic->CallCloudFunction(
            "/game/message", {},
            [this, done](const std::string& text) {
                UserLocalData = text;
                done();
            },
            nullptr);
    });
}

std::shared_ptr<FunctionTask> Launcher::ScriptsTask() {
    return std::make_shared<FunctionTask>([this](std::function<void()> done) {
        if (settings.scriptSource)
            scriptSource_ = settings.scriptSource(settings.dataPath, std::move(done));
        else
            scriptSource_ = RelLuaFileCache::Create(settings.dataPath, std::move(done));
    });
}

void Launcher::Update() {
    if (::InputManager* input = inputManager.Get()) input->Update();
    if (!parallelTask_->isComplete) {
        if (loadingFillBar) loadingFillBar->SetFillAmount(parallelTask_->PercentComplete() * 0.5f);
        // A start-up request that failed for good holds the queue until someone retries.
        ShowServerError(NetLogic && NetLogic->Held());
    }
}

void Launcher::ShowServerError(bool shown) {
    if (shown == errorShown_) return;
    errorShown_ = shown;
    engine::GameObject* panel = serverErrorPanel.Get();
    if (!panel) return;
    panel->SetActive(shown);
    if (!shown) return;
    if (engine::Transform* t = panel->transform()->Find("Button_retry")) {
        if (auto* button = t->gameObject()->GetComponent<engine::Button>()) {
            button->onClick.RemoveAllListeners();
            button->onClick.AddListener([] {
                if (::NetLogic* net = NetLogic.Get()) net->Retry();
            });
        }
    }
}

void Launcher::OnAllDone() {
    if (loadingFillBar) loadingFillBar->SetFillAmount(parallelTask_->PercentComplete() * 0.5f);
    ShowServerError(false);
    if (taskCount_ != 0) return;  // the takeover waits; nothing else happens either
    LuaScript();
    _LuaFuncDevicesEvent = luaScriptMgr_->GetFunctionString("DevicesEvent");
}

void Launcher::LuaScript() {
    gameObject()->AddComponent<Script>();
}
