// Requests per second through NetLogic (queue, engine HTTP client on curl multi, completion handling and
// its log lines) to the dev server on loopback, against the baseline of the same requests made one after
// the other with plain libcurl (one reused easy handle, curl_easy_perform).
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/http/http_client.h"
#include "shell/devices/base_devices.h"
#include "shell/net/net_logic.h"
#include "tests/shell/net/test_devices.h"
#include "tools/devserver/dev_server.h"

namespace {

const char* kPath = "/game/sync";

devserver::DevServer& Server() {
    static std::unique_ptr<devserver::DevServer> server = [] {
        devserver::Options o;
        o.dataDir = VOK_DEVSERVER_DATA;
        auto s = std::make_unique<devserver::DevServer>(o);
        s->Start();
        return s;
    }();
    return *server;
}

// The tests' fixed device bridge, with the entries a phone would list.
struct BenchDevices : TestDevices {
    BenchDevices() {
        info->Set("accessKey", "0123456789abcdef0123456789abcdef_123456");
        info->Set("appVersion", "1.0.0");
        info->Set("env", "test");
        info->Set("os", "android");
    }
};

void BM_NetLogicSequential(benchmark::State& state) {
    auto& server = Server();
    BenchDevices devices;
    engine::http::HttpClient http;
    NetSettings settings;
    settings.testBaseUrl = server.BaseUrl() + "/vantigo";
    NetLogic net(devices, http, settings);
    std::size_t done = 0, failed = 0;
    ACTION_STRING ok = [&](const std::string&) { ++done; };
    ACTION_INT bad = [&](int) { ++failed; };
    for (auto _ : state) {
        std::size_t want = done + 1;
        net.CallCloudFunction(kPath, {}, ok, bad);
        // The frame loop of a headless run: poll, and wait for the network in between.
        while (done < want && failed == 0) {
            http.Poll();
            if (done < want) http.Wait(std::chrono::milliseconds(1));
        }
        if (failed) {
            state.SkipWithError("a request failed");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(done));
}

// The engine client alone, without the queue: separates the client's cost from NetLogic's.
void BM_HttpClientSequential(benchmark::State& state) {
    auto& server = Server();
    BenchDevices devices;
    engine::http::HttpClient http;
    engine::http::Request request;
    request.method = engine::http::Method::Post;
    request.url = server.BaseUrl() + "/vantigo" + kPath;
    for (auto& [k, v] : *devices.info) request.headers.emplace_back(k, v);
    std::int64_t done = 0, spins = 0;
    bool failed = false;
    for (auto _ : state) {
        std::int64_t want = done + 1;
        http.Send(request, [&](const engine::http::Response& r) {
            if (r.result == engine::http::Result::Success)
                ++done;
            else
                failed = true;
        });
        while (done < want && !failed) {
            ++spins;
            http.Poll();
            if (done < want) http.Wait(std::chrono::milliseconds(1));
        }
        if (failed) {
            state.SkipWithError("a request failed");
            break;
        }
    }
    state.SetItemsProcessed(done);
    state.counters["polls"] =
        benchmark::Counter(static_cast<double>(spins) / static_cast<double>(done ? done : 1));
}

size_t Discard(char*, size_t size, size_t n, void* body) {
    static_cast<std::string*>(body)->append(size * n, '\0');
    return size * n;
}

void BM_BaselineCurlSequential(benchmark::State& state) {
    auto& server = Server();
    BenchDevices devices;
    std::string url = server.BaseUrl() + "/vantigo" + kPath;
    CURL* e = curl_easy_init();
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Content-Type:");
    headers = curl_slist_append(headers, "Expect:");
    for (auto& [k, v] : *devices.info) headers = curl_slist_append(headers, (k + ": " + v).c_str());
    std::string body;
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE, 0L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, "");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Discard);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &body);
    std::int64_t done = 0;
    for (auto _ : state) {
        body.clear();
        long status = 0;
        if (curl_easy_perform(e) != CURLE_OK ||
            (curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status), status != 200)) {
            state.SkipWithError("a request failed");
            break;
        }
        ++done;
    }
    state.SetItemsProcessed(done);
    curl_slist_free_all(headers);
    curl_easy_cleanup(e);
}

}  // namespace

BENCHMARK(BM_BaselineCurlSequential)->UseRealTime();
BENCHMARK(BM_HttpClientSequential)->UseRealTime();
BENCHMARK(BM_NetLogicSequential)->UseRealTime();

int main(int argc, char** argv) {
    engine::log::SetStderr(false);  // NetLogic's lines still go to the ring, as in a run
    curl_global_init(CURL_GLOBAL_DEFAULT);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
