#include "app/app.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "app/boot_watch.h"
#include "app/content_catalog.h"
#include "app/dev_tools.h"
#include "app/main_loop.h"
#include "app/quit_signals.h"
#include "app/run_session.h"
#include "app/script_reload.h"
#include "engine/audio/audio_device.h"
#include "engine/catalog/catalog.h"
#include "engine/console/frame_time_overlay.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/input/window_source.h"
#include "engine/platform/driver_preload.h"
#include "engine/platform/window.h"
#include "engine/prefs/prefs.h"
#include "engine/render/render_system.h"
#include "engine/ui/font.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_system.h"
#include "shell/boot/launcher.h"
#include "shell/script/lua_script_mgr.h"
#include "shell/script/script.h"
#include "shell/script/text_file_cache.h"

namespace fs = std::filesystem;

namespace {

// How long the boot's frames may run unpaced; a boot on loopback takes a small part of it.
constexpr auto kBootSprintLimit = std::chrono::seconds(2);

fs::path DefaultDataDir() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return fs::path(x) / "vok";
    if (const char* h = std::getenv("HOME"); h && *h) return fs::path(h) / ".local" / "share" / "vok";
    return fs::temp_directory_path() / "vok";
}

// The data folder, made if need be, with the log written into it from here on. A log file that
// cannot be opened (a read-only folder, a full disk, a folder in its place) is no reason not to play:
// the run goes on with the console log alone and says so.
fs::path OpenDataFolder(const AppOptions& o) {
    fs::path data = o.data.empty() ? DefaultDataDir() : fs::path(o.data);
    std::error_code ec;
    fs::create_directories(data, ec);
    if (ec) engine::log::Warning("cannot make the data folder " + data.string() + ": " + ec.message());
    engine::log::SetFile(data / "vok.log");  // warns and goes on with the console when it cannot
    return data;
}

// What the window's driver depends on; the window's size and safe area are read when it opens.
engine::WindowConfig DriverOf(const AppOptions& o) {
    engine::WindowConfig wc;
    wc.headless = o.headless;
    return wc;
}

AppConfig LoadConfig(const AppOptions& o) {
    return o.config.empty() ? AppConfig() : AppConfig::Load(o.config);
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + p.string());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

}  // namespace

App::App(const AppOptions& options, RunSession* session)
    : options_(options),
      driver_(DriverOf(options)),
      session_(session),
      data_(OpenDataFolder(options)),
      config_(LoadConfig(options)),
      hostMode_(ParseHostMode(!options.host.empty() ? options.host : config_.String("host.mode", "fake"))) {
    timeline_.Add("engine, physics world, HTTP client", coreStart_, coreEnd_);
    if (session_) session_->Start(data_, core_.engine(), core_.http());
    timeline_.Add("data folder and configuration", coreEnd_, BootTimeline::Clock::now());
    timeline_.Time("settings store and font", [this] { OpenSettings(); });
    timeline_.Time("window and GL", [this] { OpenWindow(); });
    timeline_.Time("audio", [this] { OpenSound(); });
    timeline_.Time("catalog", [this] { OpenContent(); });
    timeline_.Time("host", [this] { StartHost(); });
    timeline_.Time("start scene", [this] { Boot(); });
    OpenDevTools();
}

App::~App() {
    quit_signals::SetScripts(nullptr);  // the script host goes with the scene
    core_.Shutdown();
    // The engine outlives what follows; it must not step a subsystem that is gone.
    engine::Engine& e = core_.engine();
    if (devTools_) e.RemoveSubsystem(devTools_.get());
    if (frameTimes_) e.RemoveSubsystem(frameTimes_.get());
    if (prefs_) {
        e.RemoveSubsystem(prefs_.get());
        if (!prefs_->Flush()) engine::log::Warning("some settings could not be written to the settings file");
    }
    if (audio_) e.RemoveSubsystem(audio_.get());
    if (input_) e.RemoveSubsystem(input_.get());
    if (render_) e.RemoveSubsystem(render_.get());
}

void App::OpenWindow() {
    engine::WindowConfig wc;
    wc.headless = options_.headless;
    if (!options_.windowSize.empty()) {
        auto size = engine::ParseWindowSize(options_.windowSize);
        if (!size) throw std::runtime_error("--window wants WxH, e.g. 1080x2340: " + options_.windowSize);
        wc.width = size->first;
        wc.height = size->second;
    }
    if (!options_.safeArea.empty()) {
        wc.safeArea = engine::ParseScreenRect(options_.safeArea);
        if (!wc.safeArea)
            throw std::runtime_error("--safe-area wants x,y,width,height: " + options_.safeArea);
    }
    window_ = engine::Window::Create(wc);
    render_ = std::make_unique<engine::RenderSystem>(*window_);
    core_.engine().AddSubsystem(render_.get());
    ui_ = std::make_unique<engine::UISystem>(*render_);
    auto source = engine::MakeWindowInputSource(
        *window_, options_.touch ? engine::PointerMode::TouchFromMouse : engine::PointerMode::Mouse);
    if (session_) source = session_->Input(*window_, std::move(source));
    input_ = std::make_unique<engine::Input>(std::move(source));
    core_.engine().AddSubsystem(input_.get());
    Script::EscapeKeyDown = [] { return engine::Input::GetKeyDown(27); };
}

void App::OpenSettings() {
    prefs_ = engine::Prefs::OpenInFolder(data_);
    // The texts of the start scene are drawn in it; it needs no window, so it is read meanwhile.
    engine::Font::Default();
}

void App::OpenSound() {
    // A headless run is a machine's run: nobody listens, and CI machines often have no sound device.
    audio_ = std::make_unique<engine::AudioDevice>(options_.headless ? engine::AudioDevice::Options::Silent()
                                                                     : engine::AudioDevice::Options());
    core_.engine().AddSubsystem(audio_.get());
    // Writes a locked or full file could not take are retried from its frame hook.
    core_.engine().AddSubsystem(prefs_.get());
}

void App::OpenContent() {
    ContentSettings c;
    c.base =
        !options_.contentBase.empty() ? options_.contentBase : config_.String("content.base_address", "");
    c.builtinDir = !options_.builtinContent.empty() ? options_.builtinContent
                                                    : config_.String("content.builtin_dir", "");
    c.remoteLoadPath = config_.String("content.remote_load_path", "{RemoteContent.AddressableURL.URL}");
    c.publicKey = !options_.catalogKeyFile.empty() ? Trim(ReadFile(options_.catalogKeyFile))
                                                   : config_.String("content.catalog_public_key", "");
    c.cacheDir = data_ / "content-cache";
    OpenedContent opened = OpenContentCatalog(std::move(c), core_.http(), session_);
    if (opened.cacheUnusable) startupFailure_ = Launcher::kCannotStoreContent;
    catalog_ = std::move(opened.catalog);
}

void App::StartHost() {
    if (hostMode_ != HostMode::Jvm) return;
    DesktopHostOptions host;
    host.jarPath = config_.String("host.jar", "");
    if (const char* jar = std::getenv("VOK_HOST_JAR"); jar && *jar) host.jarPath = jar;
    host.deviceInfoFile = config_.String("host.device_info", "game/host/device_info.json");
    host.videoResult = config_.String("host.video_result", "success");
    host.delayMs = static_cast<int>(config_.Number("host.delay_ms", 300));
    StartDesktopHost(host);
}

void App::Boot() {
    StartSceneOptions scene;
    scene.listDevicesInfo = config_.String("devices.fake.device_info", "{\"gameVoice\":\"true\"}");
    scene.accessKey = config_.String("devices.fake.access_key", "");
    const NetSettings defaults;
    std::string testServer = !options_.server.empty()
                                 ? options_.server
                                 : config_.String("net.test_base_url", defaults.testBaseUrl);
    std::string productionServer = config_.String("net.production_base_url", defaults.productionBaseUrl);
    if (session_) session_->Boot(testServer, productionServer, scene.listDevicesInfo);
    BootSettings& s = core_.BuildBoot(scene).settings;
    s.hostMode = hostMode_;
    s.fake.presetAccessKey = scene.accessKey;
    s.fake.advertCode = config_.String("devices.fake.advert_code", s.fake.advertCode);
    s.net.testBaseUrl = testServer;
    s.net.productionBaseUrl = productionServer;
    s.net.serverPublicKey = config_.String("net.server_public_key", s.net.serverPublicKey);
    s.net.requestTimeoutSeconds = config_.Number("net.request_timeout_seconds", s.net.requestTimeoutSeconds);
    s.net.connectTimeoutSeconds = config_.Number("net.connect_timeout_seconds", s.net.connectTimeoutSeconds);
    s.dataPath = data_.string();
    s.startupFailure = startupFailure_;
    if (session_) s.scriptSeed = session_->seed();
    if (!options_.scripts.empty()) {
        std::string folder = options_.scripts;
        s.scriptSource = [folder](const std::string&, std::function<void()> done) {
            auto source = InstallDevLuaFileCache(folder);
            done();
            return std::static_pointer_cast<ITextFileCache>(source);
        };
    }
}

void App::OpenDevTools() {
    frameTimes_ = std::make_unique<engine::FrameTimeOverlay>();
    core_.engine().AddSubsystem(frameTimes_.get());
    if (!options_.scripts.empty()) {
        ScriptReload::Options o;
        o.folder = options_.scripts;
        // The environment a signal would interrupt is about to close.
        o.beforeReboot = [] { quit_signals::SetScripts(nullptr); };
        reload_ = std::make_unique<ScriptReload>(std::move(o));
    }
    devTools_ = std::make_unique<DevTools>(core_.engine(), frameTimes_.get(), reload_.get(),
                                           [this] { return core_.boot(); });
    core_.engine().AddSubsystem(devTools_.get());
}

RunSummary App::Run(const ProcessStart& started) {
    engine::Engine& e = core_.engine();
    Launcher& launcher = *core_.boot();
    std::uint64_t frames = options_.frames;
    if (!options_.screenshot.empty()) {
        // The shot ends the run, so the frame count says which frame it shows.
        int after = frames > 0 ? static_cast<int>(frames) : 120;
        render_->RequestScreenshot(options_.screenshot, after, [this, &e](bool ok) {
            shotWritten_ = ok;
            e.RequestQuit();
        });
        frames = 0;
    }

    engine::log::Info(std::string("running ") + (options_.headless ? "headless" : "in a window") +
                      (frames ? ", " + std::to_string(frames) + " frames" : ""));
    // Before the first frame: what happened before main, and between main and the first timed step
    // (the command line).
    BootTimeline before;
    before.Add("process start to main", started.process, started.main);
    if (!timeline_.empty()) before.Add("command line", started.main, timeline_.firstStart());

    LoopOptions loop;
    loop.frames = frames;
    loop.targetFps = options_.fps;
    BootWatch watch(launcher, catalog_.get(), timeline_);
    loop.stopWhen = [&] { return watch.AfterFrame() && options_.quitOnTakeover; };
    // The boot's frames run unpaced, but a boot that takes long (a slow network) goes back to the
    // frame rate rather than keep a processor busy drawing the loading screen.
    const auto sprintEnd = std::chrono::steady_clock::now() + kBootSprintLimit;
    loop.unpacedWhile = [&] { return watch.Loading() && std::chrono::steady_clock::now() < sprintEnd; };
    RunSummary summary;
    if (session_) session_->Loop(loop);
    loop.stopBefore = [&] {
        // The script host is made by the boot's first frame; from then on a signal can stop its scripts.
        quit_signals::SetScripts(LuaScriptMgr::Instance ? &LuaScriptMgr::Instance->Env() : nullptr);
        int sig = quit_signals::Received();
        if (!sig) return false;
        summary.signal = sig == SIGINT ? "SIGINT" : "SIGTERM";
        engine::log::Info("ending the run on " + summary.signal);
        return true;
    };
    summary.frames = RunMainLoop(e, loop);
    // An interrupt that found no script running must not stop the quit moment's instead.
    if (LuaScriptMgr::Instance) LuaScriptMgr::Instance->Env().ClearInterrupt();
    if (session_) session_->End(e, summary);  // the state of the last frame, before the quit moment
    e.Quit();

    summary.host = HostModeName(hostMode_);
    summary.tasksComplete = launcher.parallelTask().isComplete;
    summary.loadingBar = launcher.loadingFillBar ? launcher.loadingFillBar->fillAmount() : 0.0f;
    summary.tookOver = watch.tookOver();
    if (auto takeover = watch.takeover())
        summary.bootMs = std::chrono::duration<double, std::milli>(*takeover - started.process).count();
    summary.bootSplit = before.Since(started.process);
    for (BootStep& step : timeline_.Since(started.process)) summary.bootSplit.push_back(std::move(step));
    summary.screenshot = options_.screenshot;
    summary.screenshotWritten = shotWritten_;
    summary.drawCalls = render_->lastFrame().drawCalls;
    summary.uiDrawCalls = ui_->lastDrawCalls();
    summary.startupError = launcher.startupError();
    return summary;
}
