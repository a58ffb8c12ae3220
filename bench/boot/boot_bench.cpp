// The boot from an empty engine to the scripts' takeover, against the dev server on loopback, with
// the simulated host and the game's scripts from the game folder; frames are stepped back to back.
// Baseline: the two start-up requests the boot must wait for, made one after the other with the
// engine's HTTP client alone. The difference is what the shell adds: the scene, the services, the
// script host and the entry module.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/start_scene.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/http/http_client.h"
#include "engine/java/host_messages.h"
#include "shell/bind/bind_shell.h"
#include "shell/boot/launcher.h"
#include "shell/script/script.h"
#include "shell/script/text_file_cache.h"
#include "tools/devserver/dev_server.h"

namespace {

const std::string kSource = VOK_BENCH_SOURCE_DIR;

devserver::DevServer& Server() {
    static std::unique_ptr<devserver::DevServer> server = [] {
        devserver::Options o;
        o.dataDir = kSource + "/game/server";
        auto s = std::make_unique<devserver::DevServer>(o);
        s->Start();
        return s;
    }();
    return *server;
}

void BM_BootToTakeover(benchmark::State& state) {
    RegisterShellBindings();
    devserver::DevServer& server = Server();
    for (auto _ : state) {
        auto begin = std::chrono::steady_clock::now();
        engine::Engine e;
        engine::http::HttpClient http;
        e.AddSubsystem(&http);
        Launcher* launcher =
            BuildStartScene(e, {"{\"gameVoice\":\"true\"}", "0123456789abcdef0123456789abcdef_7"});
        BootSettings& s = launcher->settings;
        s.http = &http;
        s.fake.presetAccessKey = "0123456789abcdef0123456789abcdef_7";
        s.net.testBaseUrl = server.BaseUrl() + "/vantigo";
        s.scriptSource = [](const std::string&, std::function<void()> done) {
            auto source = InstallDevLuaFileCache(kSource + "/game/lua");
            done();
            return std::static_pointer_cast<ITextFileCache>(source);
        };
        int frames = 0;
        while (!launcher->gameObject()->GetComponent<Script>() && frames < 100000) {
            e.Step(1.0f / 60.0f);
            http.Wait(std::chrono::milliseconds(1));
            ++frames;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
        state.counters["frames"] = frames;
        e.Shutdown();
        e.RemoveSubsystem(&http);
    }
}

void BM_BaselineTwoRequests(benchmark::State& state) {
    devserver::DevServer& server = Server();
    engine::http::HttpClient http;
    for (auto _ : state) {
        auto begin = std::chrono::steady_clock::now();
        bool done = false;
        auto second = [&] {
            engine::http::Request r;
            r.method = engine::http::Method::Post;
            r.url = server.BaseUrl() + "/vantigo/game/message";
            http.Send(r, [&](const engine::http::Response&) { done = true; });
        };
        engine::http::Request r;
        r.method = engine::http::Method::Post;
        r.url = server.BaseUrl() + "/vantigo/game/config";
        http.Send(r, [&](const engine::http::Response&) { second(); });
        while (!done) {
            http.Poll();
            if (!done) http.Wait(std::chrono::milliseconds(1));
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    }
}

}  // namespace

BENCHMARK(BM_BootToTakeover)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_BaselineTwoRequests)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv) {
    engine::log::SetStderr(false);  // the boot's own lines would drown the table
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
