// The game's frame as the app runs it headless: the real app booted against the dev server (on
// loopback, in this process) with the content packed from the game folder, frames stepped at 1/60 s.
// Each frame's time is split into scripts, shell, physics and rendering by the engine's frame timing
// (engine/core/frame_timing.h, the numbers of F3's overlay); the table after the run gives each part's
// median and the worst frame, against the 10.8 ms a phone frame may spend.
//
//   BM_LevelFrame  a frame of the biggest level (level 9, 30 objects) from the moment its whole heap is
//                  in, for ten seconds of play: the objects' settling, the picking pass, the clock, the
//                  bowl, the heap and the tray drawn.
//   BM_TitleFrame  the baseline: a frame of the title screen (the user interface and the scripts' update
//                  alone), what any frame of this app costs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/options.h"
#include "engine/catalog/catalog.h"
#include "engine/console/frame_time_overlay.h"
#include "engine/core/engine.h"
#include "engine/core/frame_timing.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/http/http_client.h"
#include "shell/boot/launcher.h"
#include "shell/script/lua_script_mgr.h"
#include "shell/script/script.h"
#include "tools/devserver/dev_server.h"
#include "tools/pack/pack.h"

namespace {

namespace fs = std::filesystem;
namespace ft = engine::frame_timing;

const std::string kSource = VOK_BENCH_SOURCE_DIR;
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kFrames = 600;  // ten seconds of play
constexpr int kBiggestLevel = 9;

// The booted game, made once for the run: a scratch folder with the packed content and the data
// folder, the dev server serving both, and the app.
struct Game {
    fs::path dir;
    std::unique_ptr<devserver::DevServer> server;
    std::unique_ptr<App> app;

    Game() {
        dir = fs::temp_directory_path() / ("vok-bench-game-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        pack::Options p;
        p.gameDir = kSource + "/game";
        p.outDir = dir / "content" / "test" / "1_0";  // the simulated host's app version
        p.keyFile = dir / "signing_key";
        const pack::Result packed = pack::Pack(p);
        std::ofstream(dir / "catalog.pub") << packed.publicKey << "\n";

        devserver::Options o;
        o.dataDir = kSource + "/game/server";
        o.contentDir = dir / "content";
        server = std::make_unique<devserver::DevServer>(o);
        server->Start();

        AppOptions a;
        a.headless = true;
        a.data = (dir / "data").string();
        a.config = kSource + "/config/vok.toml";
        a.server = server->BaseUrl() + "/vantigo";
        a.contentBase = server->BaseUrl() + "/content/";
        a.catalogKeyFile = (dir / "catalog.pub").string();
        a.seed = 7;
        app = std::make_unique<App>(a);
    }
    ~Game() {
        app.reset();
        server->Stop();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    void Step() {
        app->engine().Step(kFrame);
        if (engine::catalog::AssetCatalog* c = app->catalog())
            c->WaitForWork(std::chrono::milliseconds(1));  // and the network
    }
    // The debug query's "state" answer, as JSON text.
    std::string State() {
        engine::lua::Env& env = LuaScriptMgr::Instance->Env();
        env.DoString("vok_bench_state = DebugQuery('state')", "=bench");
        return env.GetGlobal<std::string>("vok_bench_state");
    }
    // Steps until the state's text holds all of `fragments`; false after `limit` frames.
    bool StepUntil(std::vector<std::string> fragments, int limit) {
        for (int i = 0; i < limit; ++i) {
            Step();
            if (!LuaScriptMgr::Instance || !app->launcher().gameObject()->GetComponent<Script>()) continue;
            const std::string s = State();
            if (std::all_of(fragments.begin(), fragments.end(),
                            [&](const std::string& f) { return s.find(f) != std::string::npos; }))
                return true;
        }
        return false;
    }
    void Request(const std::string& lua) {
        LuaScriptMgr::Instance->Env().DoString("require('debugquery').Request(" + lua + ")", "=bench");
    }
};

Game& TheGame() {
    static Game game;
    return game;
}

// Each benchmark's frames, split, for the table after the run.
std::map<std::string, std::vector<ft::Split>>& Splits() {
    static std::map<std::string, std::vector<ft::Split>> splits;
    return splits;
}

void Frames(benchmark::State& state, const std::string& name) {
    Game& g = TheGame();
    std::vector<ft::Split>& splits = Splits()[name];
    splits.clear();
    for (auto _ : state) {
        g.Step();
        const ft::Split& s = ft::LastFrame();
        splits.push_back(s);
        state.SetIterationTime(s.Total() / 1000.0);
    }
}

void BM_TitleFrame(benchmark::State& state) {
    Game& g = TheGame();
    if (!g.StepUntil({"\"scene\":\"Title\"", "\"loading\":false"}, 20000)) {
        state.SkipWithError("the game did not reach its title screen");
        return;
    }
    Frames(state, "title");
}

void BM_LevelFrame(benchmark::State& state) {
    Game& g = TheGame();
    g.Request("{ level = " + std::to_string(kBiggestLevel) + " }");
    if (!g.StepUntil({"\"scene\":\"Level\"", "\"status\":\"playing\""}, 20000)) {
        state.SkipWithError("the level did not start");
        return;
    }
    Frames(state, "level");
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void PrintSplits() {
    std::printf("\nframe split, ms (median of each part; the worst frame whole and split)  budget %.1f ms\n",
                engine::FrameTimeOverlay::kBudgetMs);
    std::printf("%-8s %8s %8s %8s %9s %8s | %8s %8s\n", "", "scripts", "shell", "physics", "rendering",
                "total", "worst", "of budget");
    for (const auto& [name, splits] : Splits()) {
        if (splits.empty()) continue;
        std::vector<double> total;
        for (const ft::Split& s : splits) total.push_back(s.Total());
        std::printf("%-8s", name.c_str());
        for (std::size_t p = 0; p < ft::kParts; ++p) {
            std::vector<double> part;
            for (const ft::Split& s : splits) part.push_back(s.ms[p]);
            std::printf(p == 3 ? " %9.3f" : " %8.3f", Median(part));
        }
        const auto worst =
            std::max_element(splits.begin(), splits.end(),
                             [](const ft::Split& a, const ft::Split& b) { return a.Total() < b.Total(); });
        std::printf(" %8.3f | %8.3f %7.0f%%\n", Median(total), worst->Total(),
                    100 * worst->Total() / engine::FrameTimeOverlay::kBudgetMs);
        std::printf("%-8s worst: scripts %.3f, shell %.3f, physics %.3f, rendering %.3f\n", "",
                    (*worst)[ft::Part::Scripts], (*worst)[ft::Part::Shell], (*worst)[ft::Part::Physics],
                    (*worst)[ft::Part::Rendering]);
    }
}

}  // namespace

// The title first: the boot ends there, and the level is entered from it.
BENCHMARK(BM_TitleFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kFrames);
BENCHMARK(BM_LevelFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kFrames);

int main(int argc, char** argv) {
    engine::log::SetStderr(false);  // the game's own lines would drown the table
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    PrintSplits();
    benchmark::Shutdown();
    return 0;
}
