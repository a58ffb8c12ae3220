// Launcher: the boot component and the shell's service registry. Every other part, and the scripts,
// reach the device bridge, the request queue, the input manager and the start-up data through its
// single instance and its static fields.
#pragma once

#include <memory>
#include <stack>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "shell/boot/task.h"
#include "shell/script/callbacks.h"

namespace engine {
class GameObject;
class Image;
}  // namespace engine
class BaseDevices;
class InputManager;
class LocalNetData;
class AudioPlayer;
class LuaScriptMgr;
class NetLogic;

class Launcher : public engine::Behaviour {
public:
    Launcher();
    ~Launcher() override;

    // Scene-set references.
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
    static inline ::InputManager* inputManager = nullptr;
    static inline const std::string mainVersion = "1";
    static inline ::NetLogic* NetLogic = nullptr;

    engine::Ref<::LocalNetData> LocalNetData;
    engine::Ref<::AudioPlayer> AudioPlayer;
    std::string ConfigData;
    std::string UserLocalData;
    ACTION_STRING _LuaFuncDevicesEvent;
    BaseDevices* devices = nullptr;
    std::string curKey;                    // the asset key being preloaded; empty when none
    std::stack<std::string> preloadQueue;  // keys waiting for preload, last in first out
    int addressTask = 0;                   // foreground asset operations in flight

    void Awake() override;
    void OnDestroy() override;

    ParallelTask& parallel() { return *parallelTask_; }

private:
    std::shared_ptr<ParallelTask> parallelTask_ = std::make_shared<ParallelTask>();
    int taskCount_ = 0;
};
