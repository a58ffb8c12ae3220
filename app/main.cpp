// vok: runs the game shell on the engine, in a window or headless.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "app/config.h"
#include "app/main_loop.h"
#include "app/start_scene.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/ui/text.h"

namespace fs = std::filesystem;

namespace {

fs::path DefaultDataDir() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return fs::path(x) / "vok";
    if (const char* h = std::getenv("HOME"); h && *h) return fs::path(h) / ".local" / "share" / "vok";
    return fs::temp_directory_path() / "vok";
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"vok: the game shell"};
    std::string configPath;
    std::string dataDir;
    std::uint64_t frames = 0;
    bool headless = false;
    double fps = 60;
    cli.add_option("--config", configPath, "configuration file (TOML)");
    cli.add_option("--data", dataDir, "data folder (settings store, content cache, log)");
    cli.add_option("--frames", frames, "stop after this many frames (0: run until closed; headless default 180)");
    cli.add_flag("--headless", headless, "no window");
    cli.add_option("--fps", fps, "target frame rate")->check(CLI::Range(1.0, 1000.0));
    CLI11_PARSE(cli, argc, argv);

    try {
        fs::path data = dataDir.empty() ? DefaultDataDir() : fs::path(dataDir);
        fs::create_directories(data);
        engine::log::SetFile(data / "vok.log");
        AppConfig config;
        if (!configPath.empty()) config = AppConfig::Load(configPath);
        if (headless && frames == 0) frames = 180;

        engine::Engine e;
        StartSceneReport report;
        BuildStartScene(e, &report);
        engine::log::Info(std::string("running ") + (headless ? "headless" : "in a window") +
                          (frames ? ", " + std::to_string(frames) + " frames" : ""));
        LoopOptions loop;
        loop.frames = frames;
        loop.targetFps = fps;
        std::uint64_t ran = RunMainLoop(e, loop);
        e.Quit();

        std::string meter;
        if (auto* go = engine::GameObject::Find("FPSCanvas"))
            if (auto* t = go->GetComponent<engine::Text>()) meter = t->text();
        std::cout << "frames: " << ran << "\n"
                  << "game time: " << e.time().time << " s\n"
                  << "physics steps: " << e.time().physicsStepCount << "\n"
                  << "start-up tasks: " << report.taskCompletions << " of 3"
                  << (report.tasksComplete ? ", complete" : ", incomplete") << "\n"
                  << "loading bar: " << report.loadingBar << "\n"
                  << "frame meter: " << (meter.empty() ? "(no reading yet)" : meter) << "\n";
        return report.tasksComplete || !headless ? 0 : 1;
    } catch (const std::exception& ex) {
        std::cerr << "vok: " << ex.what() << "\n";
        return 1;
    }
}
