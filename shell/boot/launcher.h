// Launcher: the boot component and the shell's service registry. When its scene starts it creates the
// services in a fixed order, runs the three start-up tasks (the script sources, the server
// configuration, the user's message data) with a loading bar, and when all three are done hands the
// game to its scripts. The scripts reach the services through its single instance and its static
// fields; the shell's other modules through the ShellServices interface it implements.
//
// Lifetime of the services: the device bridge is a component of the boot object; the input manager
// and the request queue are engine objects that the boot component owns and frees with itself. Every
// other holder (the static fields, the modules, the scripts) keeps a weak handle, which reads as null,
// and to a script as a destroyed object, once the owner is gone.
#pragma once

#include <functional>
#include <memory>
#include <stack>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "shell/boot/boot_settings.h"
#include "shell/boot/task.h"
#include "shell/script/callbacks.h"
#include "shell/services/interface_ref.h"
#include "shell/services/shell_services.h"

namespace engine {
class GameObject;
class Image;
class Text;
class Button;
}  // namespace engine
class BaseDevices;
class InputManager;
class LocalNetData;
class AudioPlayer;
class LuaScriptMgr;
class NetLogic;
class ITextFileCache;

class Launcher : public engine::Behaviour, public ShellServices {
public:
    Launcher();
    ~Launcher() override;

    // Set in the scene.
    engine::Ref<engine::GameObject> UI;
    engine::Ref<engine::GameObject> BaseCanvas;
    engine::Ref<engine::GameObject> PopCanvas;
    engine::Ref<engine::GameObject> LoadingCanvas;
    engine::Ref<engine::GameObject> BlockCanvas;
    engine::Ref<engine::GameObject> FakeAdsCanvas;
    engine::Ref<engine::GameObject> DebugConsole;
    engine::Ref<engine::GameObject> FPSCanvas;
    engine::Ref<engine::Image> loadingFillBar;

    static inline Launcher* Instance = nullptr;
    static inline engine::Ref<::InputManager> inputManager;
    using ShellServices::mainVersion;
    static inline engine::Ref<::NetLogic> NetLogic;

    engine::Ref<::LocalNetData> LocalNetData;
    engine::Ref<::AudioPlayer> AudioPlayer;
    std::string ConfigData;
    std::string UserLocalData;
    ACTION_STRING _LuaFuncDevicesEvent;
    InterfaceRef<BaseDevices> devices;
    std::string curKey;                    // the asset key being preloaded; empty when none
    std::stack<std::string> preloadQueue;  // keys waiting for preload, last in first out
    int addressTask = 0;                   // foreground asset operations in flight

    // What the run is made of (host, servers, data folder): the app fills it before the first frame.
    BootSettings settings;

    // Shown on the loading screen while a start-up request has failed for good; its button sends the
    // held request again. Optional: without them the boot just stays on the loading screen.
    engine::Ref<engine::GameObject> serverErrorPanel;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    ParallelTask& parallelTask() { return *parallelTask_; }
    LuaScriptMgr* luaScriptMgr() const { return luaScriptMgr_.get(); }

    // ShellServices, read from the fields above.
    BaseDevices* DeviceBridge() override;
    ::NetLogic* RequestQueue() override;
    ::LocalNetData* CannedResponses() override;
    engine::GameObject* SimulatedHostLayer() override;
    const ACTION_STRING& HostEventHandler() override { return _LuaFuncDevicesEvent; }
    AssetLoadState AssetLoads() override { return {addressTask, curKey, preloadQueue}; }
    ::InputManager* Input() override;

private:
    void OnAllDone();
    void LuaScript();
    void ShowServerError(bool shown);
    std::shared_ptr<FunctionTask> ConfigTask();
    std::shared_ptr<FunctionTask> MessageTask();
    std::shared_ptr<FunctionTask> ScriptsTask();

    std::unique_ptr<LuaScriptMgr> luaScriptMgr_;
    std::unique_ptr<::InputManager> inputManagerOwned_;
    std::unique_ptr<::NetLogic> netLogicOwned_;
    std::shared_ptr<ITextFileCache> scriptSource_;
    std::shared_ptr<ParallelTask> parallelTask_ = std::make_shared<ParallelTask>();
    int taskCount_ = 0;  // the takeover is skipped while it is not zero; nothing changes it
    bool errorShown_ = false;
};
