// Launcher: the boot component and the shell's service registry. When its scene starts it creates the
// services in a fixed order, runs the three start-up tasks (the script sources, the server
// configuration, the user's message data) with a loading bar, and when all three are done hands the
// game to its scripts. A step that cannot be done (the host's listing, a start-up request, the
// scripts' download, the entry module) stops the boot with a message on the loading screen, and a
// Retry button where trying again can help. The scripts reach the services through its single instance and
// its static fields; the shell's other modules through the ShellServices interface it implements.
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

    // Shown on the loading screen whenever the boot cannot go on: its child "Message" (a text) says
    // what failed, in words for the player, and its child "Button_retry" tries that step again where
    // trying again can help (it is hidden where it cannot). Optional: without it the boot just stays
    // on the loading screen; the log says why either way.
    engine::Ref<engine::GameObject> serverErrorPanel;

    // What the loading screen says went wrong, or "" while the boot goes on.
    const std::string& startupError() const { return startupError_; }

    // The player's words for each way the boot can stop.
    static inline const std::string kServerUnreachable =
        "The game server cannot be reached. Check your connection and try again.";
    static inline const std::string kServerTrouble =
        "The game server is having trouble right now. Please try again in a moment.";
    static inline const std::string kServerAnswerUnreadable =
        "The game server's answer could not be read. On a public Wi-Fi network, sign in to it first, then "
        "try again.";
    static inline const std::string kDeviceInfoUnreadable =
        "This device's details could not be read. Please try again.";
    static inline const std::string kContentDownloadFailed =
        "The game content could not be downloaded. Check your connection and try again.";
    static inline const std::string kContentUnavailable =
        "The game content could not be downloaded. Check your connection and try again.";
    static inline const std::string kCannotStoreContent =
        "The game cannot store its content on this device. Free some space, then start the game again.";
    static inline const std::string kCannotStart = "The game could not start. Please reinstall it.";

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Reboots the game's scripts (a development run's scripts changed, or the developer asked): the
    // lifecycle bridge goes, the script environment closes (a callback into it does nothing from then
    // on: an answer, a completion or a delayed call meant for the old scripts reaches nobody) and the
    // input manager, whose listeners were theirs, is made anew. `rebuildScene` then puts the scene back
    // as the boot found it and points the scene fields of this component at the new objects. Then the
    // takeover runs again on a new environment: the script source loads anew, and once it has, the
    // bridge starts the entry module, gameInit and Start. Kept: this object with its components, the
    // device bridge (told the new scene through Init), the request queue with what it holds, the
    // canned-response store, the audio player and the start-up data. Throws std::logic_error before
    // the first takeover.
    void RebootScripts(const std::function<void()>& rebuildScene);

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
    // The boot from the device bridge's Init on: what a Retry runs again when the bridge failed.
    void StartWithDevices();
    // Tells the host to hide its own loading screen, once.
    void HideHostLoading();
    // The log console and the frame meter, for everybody but the players of the released game.
    void ShowDiagnostics();
    void OnAllDone();
    void LuaScript();
    void ShowStartupError(const std::string& message, ACTION retry);
    void HideStartupError();
    // The start-up request failed three times and holds the queue (code as its fail callback has it).
    void ShowRequestFailed(int code);
    void RequestConfig(std::function<void()> done);
    void LoadScripts(std::function<void()> done);
    std::shared_ptr<FunctionTask> ConfigTask();
    std::shared_ptr<FunctionTask> MessageTask();
    std::shared_ptr<FunctionTask> ScriptsTask();

    std::unique_ptr<LuaScriptMgr> luaScriptMgr_;
    std::unique_ptr<::InputManager> inputManagerOwned_;
    std::unique_ptr<::NetLogic> netLogicOwned_;
    std::shared_ptr<ITextFileCache> scriptSource_;
    std::shared_ptr<ParallelTask> parallelTask_ = std::make_shared<ParallelTask>();
    int taskCount_ = 0;  // the takeover is skipped while it is not zero; nothing changes it
    bool devicesInitialised_ = false;
    bool hostLoadingHidden_ = false;
    std::string startupError_;
};
