// vok: runs the game shell on the engine, in a window or headless.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <CLI/CLI.hpp>

#include "app/config.h"
#include "app/main_loop.h"
#include "app/start_scene.h"
#include "engine/audio/audio_device.h"
#include "engine/catalog/catalog.h"
#include "engine/catalog/media_types.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/http/http_client.h"
#include "engine/input/input.h"
#include "engine/input/window_source.h"
#include "engine/java/host_messages.h"
#include "engine/platform/window.h"
#include "engine/prefs/prefs.h"
#include "engine/render/render_system.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_system.h"
#include "shell/assets/addressable_url.h"
#include "shell/bind/bind_shell.h"
#include "shell/boot/launcher.h"
#include "shell/devices/host_mode.h"
#include "shell/script/script.h"
#include "shell/script/text_file_cache.h"

namespace fs = std::filesystem;

namespace {

fs::path DefaultDataDir() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return fs::path(x) / "vok";
    if (const char* h = std::getenv("HOME"); h && *h) return fs::path(h) / ".local" / "share" / "vok";
    return fs::temp_directory_path() / "vok";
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

struct Options {
    std::string config, data, host, scripts, screenshot, safeArea, windowSize, server, contentBase,
        catalogKeyFile, builtinContent;
    std::uint64_t frames = 0;
    bool headless = false, touch = false, quitOnTakeover = false;
    double fps = 60;
};

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"vok: the game shell"};
    Options o;
    cli.add_option("--config", o.config, "configuration file (TOML)");
    cli.add_option("--data", o.data, "data folder (settings store, content cache, log)");
    cli.add_option("--frames", o.frames,
                   "stop after this many frames (0: until closed; headless default 600)");
    cli.add_flag("--headless", o.headless, "no window (SDL's offscreen driver)");
    cli.add_option("--fps", o.fps, "target frame rate")->check(CLI::Range(1.0, 1000.0));
    cli.add_option("--host", o.host,
                   "the host app: fake (simulated, the default) or jvm (the desktop test host)")
        ->check(CLI::IsMember({"fake", "jvm"}));
    cli.add_option("--scripts", o.scripts, "load the Lua scripts from this folder instead of the content");
    cli.add_flag("--touch", o.touch, "the pointer is a single touch, as on a phone");
    cli.add_option("--screenshot", o.screenshot, "write the last frame as a PNG and stop (with --frames N)");
    cli.add_option("--safe-area", o.safeArea, "emulate a notch: x,y,width,height in pixels");
    cli.add_option("--window", o.windowSize, "window size WxH in pixels");
    cli.add_option("--server", o.server, "the test game server's base address (overrides the configuration)");
    cli.add_option("--content-base", o.contentBase, "the content server's base address, ending in /");
    cli.add_option("--catalog-key-file", o.catalogKeyFile, "file holding the content catalog's public key");
    cli.add_option("--builtin-content", o.builtinContent, "folder of the content shipped with the app");
    cli.add_flag("--quit-on-takeover", o.quitOnTakeover,
                 "stop right after the scripts take over and print the boot time (for measurements)");
    CLI11_PARSE(cli, argc, argv);
    const auto processStart = std::chrono::steady_clock::now();

    try {
        fs::path data = o.data.empty() ? DefaultDataDir() : fs::path(o.data);
        fs::create_directories(data);
        engine::log::SetFile(data / "vok.log");
        AppConfig config;
        if (!o.config.empty()) config = AppConfig::Load(o.config);
        if (o.headless && o.frames == 0 && o.screenshot.empty()) o.frames = 600;

        engine::Engine e;

        // Window, rendering, user interface, input.
        engine::WindowConfig wc;
        wc.headless = o.headless;
        if (!o.windowSize.empty()) {
            auto size = engine::ParseWindowSize(o.windowSize);
            if (!size) throw std::runtime_error("--window wants WxH, e.g. 1080x2340: " + o.windowSize);
            wc.width = size->first;
            wc.height = size->second;
        }
        if (!o.safeArea.empty()) {
            wc.safeArea = engine::ParseScreenRect(o.safeArea);
            if (!wc.safeArea) throw std::runtime_error("--safe-area wants x,y,width,height: " + o.safeArea);
        }
        auto window = engine::Window::Create(wc);
        engine::RenderSystem render(*window);
        e.AddSubsystem(&render);
        engine::UISystem ui(render);
        engine::Input input(engine::MakeWindowInputSource(
            *window, o.touch ? engine::PointerMode::TouchFromMouse : engine::PointerMode::Mouse));
        e.AddSubsystem(&input);
        Script::EscapeKeyDown = [] { return engine::Input::GetKeyDown(27); };

        // Sound, settings, network, host messages.
        engine::AudioDevice audio(o.headless ? engine::AudioDevice::Options::Silent()
                                             : engine::AudioDevice::Options());
        e.AddSubsystem(&audio);
        auto prefs = engine::Prefs::OpenInFolder(data);
        engine::http::HttpClient http;
        e.AddSubsystem(&http);
        engine::java::HostMessageDispatcher hostMessages;
        e.AddSubsystem(&hostMessages);

        // Content.
        engine::catalog::RegisterMediaTypes();
        RemoteContent::AddressableURL::RegisterProperty();
        std::string contentBase =
            !o.contentBase.empty() ? o.contentBase : config.String("content.base_address", "");
        if (!contentBase.empty()) RemoteContent::AddressableURL::SetBaseAddress(contentBase);
        engine::catalog::CatalogOptions co;
        co.builtinDir =
            !o.builtinContent.empty() ? o.builtinContent : config.String("content.builtin_dir", "");
        co.remoteLoadPath = contentBase.empty() ? ""
                                                : config.String("content.remote_load_path",
                                                                "{RemoteContent.AddressableURL.URL}");
        co.publicKey = !o.catalogKeyFile.empty() ? Trim(ReadFile(o.catalogKeyFile))
                                                 : config.String("content.catalog_public_key", "");
        co.cacheDir = data / "content-cache";
        co.http = &http;
        engine::catalog::AssetCatalog catalog(co);
        // The scene's objects go first, while the services they hold on to still exist.
        struct SceneTeardown {
            engine::Engine& e;
            ~SceneTeardown() { e.Shutdown(); }
        } teardown{e};

        RegisterShellBindings();

        // The host.
        HostMode hostMode = ParseHostMode(!o.host.empty() ? o.host : config.String("host.mode", "fake"));
        if (hostMode == HostMode::Jvm) {
            DesktopHostOptions host;
            host.jarPath = config.String("host.jar", "");
            if (const char* jar = std::getenv("VOK_HOST_JAR"); jar && *jar) host.jarPath = jar;
            host.deviceInfoFile = config.String("host.device_info", "game/host/device_info.json");
            host.videoResult = config.String("host.video_result", "success");
            host.delayMs = static_cast<int>(config.Number("host.delay_ms", 300));
            StartDesktopHost(host);
        }

        StartSceneOptions scene;
        scene.listDevicesInfo = config.String("devices.fake.device_info", "{\"gameVoice\":\"true\"}");
        scene.accessKey = config.String("devices.fake.access_key", "");
        Launcher* launcher = BuildStartScene(e, scene);
        BootSettings& s = launcher->settings;
        s.hostMode = hostMode;
        s.fake.presetAccessKey = scene.accessKey;
        s.fake.advertCode = config.String("devices.fake.advert_code", s.fake.advertCode);
        s.net.testBaseUrl =
            !o.server.empty() ? o.server : config.String("net.test_base_url", s.net.testBaseUrl);
        s.net.productionBaseUrl = config.String("net.production_base_url", s.net.productionBaseUrl);
        s.net.serverPublicKey = config.String("net.server_public_key", s.net.serverPublicKey);
        s.net.requestTimeoutSeconds =
            config.Number("net.request_timeout_seconds", s.net.requestTimeoutSeconds);
        s.net.connectTimeoutSeconds =
            config.Number("net.connect_timeout_seconds", s.net.connectTimeoutSeconds);
        s.http = &http;
        s.dataPath = data.string();
        if (!o.scripts.empty()) {
            std::string folder = o.scripts;
            s.scriptSource = [folder](const std::string&, std::function<void()> done) {
                auto source = InstallDevLuaFileCache(folder);
                done();
                return std::static_pointer_cast<ITextFileCache>(source);
            };
        }

        bool shotWritten = false;
        if (!o.screenshot.empty()) {
            int after = o.frames > 0 ? static_cast<int>(o.frames) : 120;
            render.RequestScreenshot(o.screenshot, after, [&](bool ok) {
                shotWritten = ok;
                e.RequestQuit();
            });
            o.frames = 0;
        }

        engine::log::Info(std::string("running ") + (o.headless ? "headless" : "in a window") +
                          (o.frames ? ", " + std::to_string(o.frames) + " frames" : ""));
        LoopOptions loop;
        loop.frames = o.frames;
        loop.targetFps = o.fps;
        double bootMs = -1;
        loop.stopWhen = [&] {
            if (bootMs < 0 && launcher->gameObject()->GetComponent<Script>()) {
                bootMs =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - processStart)
                        .count();
                return o.quitOnTakeover;
            }
            return false;
        };
        std::uint64_t ran = RunMainLoop(e, loop);
        e.Quit();

        bool takeover = launcher->gameObject()->GetComponent<Script>() != nullptr;
        std::cout << "frames: " << ran << "\n"
                  << "host: " << HostModeName(hostMode) << "\n"
                  << "start-up tasks: " << (launcher->parallelTask().isComplete ? "complete" : "incomplete")
                  << "\n"
                  << "loading bar: "
                  << (launcher->loadingFillBar ? launcher->loadingFillBar->fillAmount() : 0.0f) << "\n"
                  << "scripts took over: " << (takeover ? "yes" : "no") << "\n";
        if (bootMs >= 0) std::cout << "boot to takeover: " << bootMs << " ms\n";
        if (!o.screenshot.empty())
            std::cout << "screenshot: " << (shotWritten ? o.screenshot : "not written") << "\n";
        return 0;
    } catch (const std::exception& ex) {
        std::cerr << "vok: " << ex.what() << "\n";
        return 1;
    }
}
