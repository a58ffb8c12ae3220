// Requests per second through NetLogic (queue, engine HTTP client on curl multi, completion handling and
// its log lines) to the dev server on loopback, against the baseline of the same requests made one after
// the other with plain libcurl (one reused easy handle, curl_easy_perform). On a shared machine the
// separate figures drift from one run to the next by more than the difference looked for, so the
// interleaved benchmark makes each NetLogic request right after a baseline one and reports the ratio of
// the two sums: both sides meet the same machine.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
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

// NetLogic on the engine client, driven as a headless frame loop drives it: poll, and wait for the
// network in between.
struct NetLogicRig {
    BenchDevices devices;
    engine::http::HttpClient http;
    NetSettings settings = [] {
        NetSettings s;
        s.testBaseUrl = Server().BaseUrl() + "/vantigo";
        return s;
    }();
    NetLogic net{devices, http, settings};
    std::size_t done = 0, failed = 0;
    ACTION_STRING ok = [this](const std::string&) { ++done; };
    ACTION_INT bad = [this](int) { ++failed; };

    bool Request() {
        std::size_t want = done + 1;
        net.CallCloudFunction(kPath, {}, ok, bad);
        while (done < want && failed == 0) {
            http.Poll();
            if (done < want) http.Wait(std::chrono::milliseconds(1));
        }
        return failed == 0;
    }
};

size_t Discard(char*, size_t size, size_t n, void* body) {
    static_cast<std::string*>(body)->append(size * n, '\0');
    return size * n;
}

// The same request with plain libcurl: one easy handle, set up once, performed again and again.
struct PlainCurl {
    BenchDevices devices;
    std::string url = Server().BaseUrl() + "/vantigo" + kPath;
    CURL* e = curl_easy_init();
    curl_slist* headers = nullptr;
    std::string body;

    PlainCurl() {
        headers = curl_slist_append(headers, "Content-Type:");
        headers = curl_slist_append(headers, "Expect:");
        for (auto& [k, v] : *devices.info) headers = curl_slist_append(headers, (k + ": " + v).c_str());
        curl_easy_setopt(e, CURLOPT_URL, url.c_str());
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE, 0L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, "");
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Discard);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &body);
    }
    ~PlainCurl() {
        curl_slist_free_all(headers);
        curl_easy_cleanup(e);
    }

    bool Request() {
        body.clear();
        long status = 0;
        return curl_easy_perform(e) == CURLE_OK &&
               (curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status), status == 200);
    }
};

void BM_NetLogicSequential(benchmark::State& state) {
    NetLogicRig rig;
    for (auto _ : state) {
        if (!rig.Request()) {
            state.SkipWithError("a request failed");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(rig.done));
}

// The engine client alone, without the queue: separates the client's cost from NetLogic's.
void BM_HttpClientSequential(benchmark::State& state) {
    BenchDevices devices;
    engine::http::HttpClient http;
    engine::http::Request request;
    request.method = engine::http::Method::Post;
    request.url = Server().BaseUrl() + "/vantigo" + kPath;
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

void BM_BaselineCurlSequential(benchmark::State& state) {
    PlainCurl curl;
    std::int64_t done = 0;
    for (auto _ : state) {
        if (!curl.Request()) {
            state.SkipWithError("a request failed");
            break;
        }
        ++done;
    }
    state.SetItemsProcessed(done);
}

// One iteration: a baseline request, then a NetLogic one, each timed. "ratio" is NetLogic's throughput
// against the baseline's (baseline time over NetLogic time, summed over the run): 1 is parity.
void BM_NetLogicAgainstBaselineInterleaved(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    PlainCurl curl;
    NetLogicRig rig;
    Clock::duration baseline{}, ours{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        bool ok = curl.Request();
        auto t1 = Clock::now();
        ok = rig.Request() && ok;
        auto t2 = Clock::now();
        if (!ok) {
            state.SkipWithError("a request failed");
            break;
        }
        baseline += t1 - t0;
        ours += t2 - t1;
    }
    auto us = [&](Clock::duration d) {
        return std::chrono::duration<double, std::micro>(d).count() /
               static_cast<double>(state.iterations() ? state.iterations() : 1);
    };
    state.counters["baseline_us"] = us(baseline);
    state.counters["netlogic_us"] = us(ours);
    state.counters["ratio"] = ours.count() ? static_cast<double>(baseline.count()) / ours.count() : 0.0;
}

}  // namespace

BENCHMARK(BM_BaselineCurlSequential)->UseRealTime();
BENCHMARK(BM_HttpClientSequential)->UseRealTime();
BENCHMARK(BM_NetLogicSequential)->UseRealTime();
BENCHMARK(BM_NetLogicAgainstBaselineInterleaved)->UseRealTime();

int main(int argc, char** argv) {
    engine::log::SetStderr(false);  // NetLogic's lines still go to the ring, as in a run
    curl_global_init(CURL_GLOBAL_DEFAULT);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
