// App: one run of the game. It opens the services in the order they need each other, builds the
// start scene on them and runs the real-clock main loop. What it owns, in the order it is made:
//
//   1. the engine, the HTTP client and the host messages (AppCore);
//   2. the settings store, and the default font read;
//   3. the window with its GL context, the renderer, the user interface and the input;
//   4. the sound device;
//   5. the content catalog, which downloads through the HTTP client;
//   6. the host: the desktop test host's VM when the run asks for it;
//   7. the start scene with the boot component, which makes the shell's services at its Start.
//
// A headless window's graphics driver starts loading on a thread of its own first of all, and goes on
// while 1, the data folder, the configuration and 2 are made, which need no window and start no thread
// (a thread cannot start while a library loads). The sound device comes after the window: opening it
// changes the environment, which the driver reads while it loads, and starts the mixing thread. The
// frame moments of the services run in the order window, sound, settings, catalog, whatever the order
// they are opened in.
//
// Teardown is the reverse, except that the start scene goes first, whatever the order above: the
// boot's services and the scene's components hold on to everything made before them. The VM of the
// host cannot be stopped and lives until the process ends.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "app/app_core.h"
#include "app/boot_timeline.h"
#include "app/config.h"
#include "app/options.h"
#include "app/process_start.h"
#include "app/summary.h"
#include "engine/platform/driver_preload.h"
#include "shell/devices/host_mode.h"

namespace engine {
class Window;
class RenderSystem;
class UISystem;
class Input;
class AudioDevice;
class FrameTimeOverlay;
class Prefs;
namespace catalog {
class AssetCatalog;
}
}  // namespace engine
class DevTools;
class RunSession;
class ScriptReload;

class App {
public:
    // Opens everything `options` asks for, the configuration file it names included. Throws
    // std::runtime_error with a message for the user when an option or the configuration is unusable.
    // `session`, when given, records or replays the run (app/run_session.h); it outlives the App.
    explicit App(const AppOptions& options, RunSession* session = nullptr);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Steps the engine from the real clock until the frame count, a quit request, the screenshot or
    // (with --quit-on-takeover) the takeover ends the run. The boot's frames follow each other without
    // waiting for the frame period until the takeover (a loading screen has nothing to show between
    // them), paced from then on. `started` is when the process and main began: the boot's time and
    // its split count from the process's start.
    RunSummary Run(const ProcessStart& started);

    // For a run that steps the frames itself instead of Run (the script tests).
    engine::Engine& engine() { return core_.engine(); }
    engine::http::HttpClient& http() { return core_.http(); }
    Launcher& launcher() { return *core_.boot(); }
    engine::catalog::AssetCatalog* catalog() { return catalog_.get(); }
    engine::Input& input() { return *input_; }

private:
    void OpenSettings();
    void OpenWindow();
    void OpenSound();
    void OpenContent();
    void StartHost();
    void Boot();
    // F3's frame-time overlay, and the scripts' reboot of a --scripts run (app/dev_tools.h).
    void OpenDevTools();

    AppOptions options_;
    engine::DriverPreload driver_;  // first: it loads while what follows is made, up to the window
    RunSession* session_ = nullptr;
    bool shotWritten_ = false;
    BootTimeline timeline_;       // the steps before the first frame, then the boot's frames
    std::string startupFailure_;  // why the boot cannot work at all, in the player's words

    BootTimeline::Clock::time_point coreStart_ = BootTimeline::Clock::now();  // just before core_
    AppCore core_;
    BootTimeline::Clock::time_point coreEnd_ = BootTimeline::Clock::now();
    std::filesystem::path data_;
    AppConfig config_;
    HostMode hostMode_ = HostMode::Fake;
    std::unique_ptr<engine::Window> window_;
    std::unique_ptr<engine::RenderSystem> render_;
    std::unique_ptr<engine::UISystem> ui_;
    std::unique_ptr<engine::Input> input_;
    std::unique_ptr<engine::AudioDevice> audio_;
    std::unique_ptr<engine::Prefs> prefs_;
    std::unique_ptr<engine::catalog::AssetCatalog> catalog_;
    std::unique_ptr<engine::FrameTimeOverlay> frameTimes_;
    std::unique_ptr<ScriptReload> reload_;
    std::unique_ptr<DevTools> devTools_;
};
