// Loading 500 text assets under one label from a local bundle, against reading the same 500 files with
// plain file reads in the same run; and instantiating prefabs of five components each.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "engine/catalog/catalog.h"
#include "engine/core/engine.h"
#include "engine/reflect/registry.h"
#include "tools/pack/pack.h"

namespace fs = std::filesystem;
using namespace engine::catalog;

namespace {

constexpr int kTexts = 500;

struct Content {
    fs::path root;
    Content() {
        std::random_device rd;
        root = fs::temp_directory_path() / ("vok-bench-catalog-" + std::to_string(rd()));
        fs::create_directories(root / "game/texts");
        for (int i = 0; i < kTexts; ++i) {
            std::ofstream f(root / "game/texts" / ("t" + std::to_string(i) + ".txt"));
            for (int j = 0; j < 8; ++j)
                f << "line " << j << " of text asset " << i << " with some words in it\n";
        }
        std::ofstream(root / "game/content.json") << R"({"bundles": [
            {"name": "texts", "assets": [{"files": "texts/*.txt", "type": "text", "labels": ["bench"]}]},
            {"name": "prefabs", "assets": [{"file": "p.json", "type": "prefab", "address": "p"}]}]})";
        std::ofstream(root / "game/p.json") << R"({"root": {"id": "r", "name": "P", "components": [
            {"type": "A", "fields": {"speed": 1.5, "name": "a"}},
            {"type": "B", "fields": {"count": 3, "target": {"ref": "r"}}},
            {"type": "A", "fields": {"speed": 2}},
            {"type": "B", "fields": {"count": 4}},
            {"type": "A", "fields": {"name": "e"}}]}})";
        pack::Options o;
        o.gameDir = root / "game";
        o.outDir = root / "out";
        o.keyFile = root / "key";
        pack::Pack(o);
    }
    ~Content() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

Content& Shared() {
    static Content c;
    return c;
}

struct A : engine::Behaviour {
    float speed = 0;
    std::string name;
};
struct B : engine::Behaviour {
    int count = 0;
    engine::Ref<engine::GameObject> target;
};

const engine::reflect::Registry& Types() {
    static engine::reflect::Registry r;
    static const bool registered = [] {
        r.Class<A>("A").Field("speed", &A::speed).Field("name", &A::name);
        r.Class<B>("B").Field("count", &B::count).Field("target", &B::target);
        return true;
    }();
    (void)registered;
    return r;
}

void Pump(engine::Engine& e, AssetCatalog& c, const AsyncOperationHandle& h) {
    while (!h.IsDone()) {
        e.Step(1.f / 60.f);
        if (!h.IsDone()) c.WaitForWork(std::chrono::milliseconds(1));
    }
}

void BM_PlainFileReads(benchmark::State& state) {
    auto& content = Shared();
    std::vector<fs::path> files;
    for (auto& e : fs::directory_iterator(content.root / "game/texts")) files.push_back(e.path());
    for (auto _ : state) {
        std::size_t total = 0;
        for (auto& p : files) {
            std::ifstream in(p, std::ios::binary);
            std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            total += s.size();
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kTexts);
}
BENCHMARK(BM_PlainFileReads)->Unit(benchmark::kMillisecond);

void BM_CatalogLabelLoad(benchmark::State& state) {
    auto& content = Shared();
    engine::Engine engine;
    CatalogOptions o;
    o.builtinDir = content.root / "out";
    AssetCatalog catalog(o);
    auto init = catalog.InitializeAsync();
    Pump(engine, catalog, init);
    for (auto _ : state) {
        std::size_t n = 0;
        auto h = catalog.LoadAssetsAsync({"bench"}, [&](engine::Object*) { ++n; });
        Pump(engine, catalog, h);
        if (n != kTexts) state.SkipWithError("not every asset arrived");
        state.PauseTiming();
        h.Release();
        catalog.UnloadUnusedAssets();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kTexts);
}
BENCHMARK(BM_CatalogLabelLoad)->Unit(benchmark::kMillisecond);

void BM_InstantiatePrefab100(benchmark::State& state) {
    auto& content = Shared();
    engine::Engine engine;
    engine.CreateScene("Main");
    CatalogOptions o;
    o.builtinDir = content.root / "out";
    o.components = &Types();
    AssetCatalog catalog(o);
    auto warm = catalog.LoadAssetAsync("p");
    Pump(engine, catalog, warm);
    for (auto _ : state) {
        std::vector<AsyncOperationHandle> hs;
        for (int i = 0; i < 100; ++i) hs.push_back(catalog.InstantiateAsync("p", {}, {1, 0, 0, 0}));
        Pump(engine, catalog, hs.back());
        state.PauseTiming();
        for (auto& h : hs) h.Release();
        engine.Step(1.f / 60.f);
        state.ResumeTiming();
    }
    state.counters["us_per_instance"] = benchmark::Counter(
        state.iterations() * 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_InstantiatePrefab100)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
