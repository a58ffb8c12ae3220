// Loading 500 text assets under one label from a local bundle, each against the same work done straight
// on libzip in the same run:
//   warm  - the catalog read and the bundle checked and opened before timing, against reading the 500
//           entries from an archive libzip holds open;
//   cold  - a new catalog each time: reading its catalog file, checking the bundle's size and SHA-256,
//           opening it and reading the 500 entries, against reading and parsing the same catalog file,
//           hashing the bundle with OpenSSL, opening it with libzip and reading the entries.
// Plain reads of the 500 source files are kept as a reference for a layout without bundles. Times are
// wall-clock times, since the catalog reads on its workers. Also: instantiating prefabs of five
// components each.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "engine/catalog/catalog.h"
#include "engine/catalog/catalog_file.h"
#include "engine/core/engine.h"
#include "engine/reflect/registry.h"
#include "tools/pack/pack.h"

namespace fs = std::filesystem;
using namespace engine::catalog;

namespace {

// Both the number of files written and the number of assets a load must deliver; the loads fail
// their benchmark on any other count.
constexpr int kTexts = 500;

// A throwaway game folder and the bundles packed from it. The constructor writes the sources first
// and packs last, since the packer reads what is on disk; the destructor removes the whole folder.
struct Content {
    fs::path root;
    Content() {
        std::random_device rd;
        // The random suffix keeps runs going on at the same time out of each other's folders.
        root = fs::temp_directory_path() / ("vok-bench-catalog-" + std::to_string(rd()));
        fs::create_directories(root / "game/texts");
        for (int i = 0; i < kTexts; ++i) {
            std::ofstream f(root / "game/texts" / ("t" + std::to_string(i) + ".txt"));
            // Eight lines make a file of 360 to 376 characters, so the cost per entry outweighs
            // the cost per byte.
            for (int j = 0; j < 8; ++j)
                f << "line " << j << " of text asset " << i << " with some words in it\n";
        }
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before Pack reads it. The texts get a bundle of their own, so the libzip side
        // opens the same archive as the catalog.
        std::ofstream(root / "game/content.json") << R"({"bundles": [
            {"name": "texts", "assets": [{"files": "texts/*.txt", "type": "text", "labels": ["bench"]}]},
            {"name": "prefabs", "assets": [{"file": "p.json", "type": "prefab", "address": "p"}]}]})";
        // Five components on one object, three of A and two of B. The reference to "r" names the
        // root itself, so instantiating also has a reference to resolve.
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
        // The overload with an error code does not throw for a folder that can't be removed; an
        // exception leaving a destructor would end the program.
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

// The initialiser of the static flag runs once, so later calls return the same registry without
// registering the types again. The registry is static because the catalog options take its
// address.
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

// Steps the engine until the operation is done, sleeping up to a millisecond between steps instead
// of spinning while the workers read. The second check skips that sleep once the step has finished
// the operation, so it is not added to the measured time.
void Pump(engine::Engine& e, AssetCatalog& c, const AsyncOperationHandle& h) {
    while (!h.IsDone()) {
        e.Step(1.f / 60.f);
        if (!h.IsDone()) c.WaitForWork(std::chrono::milliseconds(1));
    }
}

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The texts' bundle as the catalog lists it, and the names of its entries.
struct TextBundle {
    fs::path file;
    std::string sha256;
    std::vector<std::string> entries;
};

TextBundle Texts() {
    auto& content = Shared();
    auto catalog = ParseCatalog(ReadAll(content.root / "out" / kCatalogFileName), "bench");
    TextBundle t;
    for (auto& b : catalog.bundles)
        if (b.name.rfind("texts", 0) == 0) {
            t.file = content.root / "out" / b.name;
            t.sha256 = b.sha256;
        }
    for (auto& a : catalog.assets)
        if (a.type == "text") t.entries.push_back(a.entry);
    return t;
}

// Reads every entry by name as the catalog's bundles do: stat, open by index, one read.
std::size_t ReadEntries(zip_t* z, const std::vector<std::string>& entries) {
    std::size_t total = 0;
    std::vector<std::uint8_t> buf;
    for (auto& name : entries) {
        zip_stat_t st;
        zip_stat_init(&st);
        // Any failure gives 0, which the callers report as an error; the texts are not empty, so a
        // good read can't give 0.
        if (zip_stat(z, name.c_str(), 0, &st) != 0) return 0;
        zip_file_t* f = zip_fopen_index(z, st.index, 0);
        if (!f) return 0;
        // One buffer serves all entries and keeps its capacity, so it stops allocating once it has
        // held the largest.
        buf.resize(static_cast<std::size_t>(st.size));
        zip_int64_t n = zip_fread(f, buf.data(), buf.size());
        zip_fclose(f);
        if (n < 0) return 0;
        total += static_cast<std::size_t>(n);
    }
    return total;
}

void BM_PlainFileReads(benchmark::State& state) {
    auto& content = Shared();
    std::vector<fs::path> files;
    // The folder is listed before timing, so the loop measures opening and reading alone.
    for (auto& e : fs::directory_iterator(content.root / "game/texts")) files.push_back(e.path());
    for (auto _ : state) {
        std::size_t total = 0;
        for (auto& p : files) total += ReadAll(p).size();
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kTexts);
}
BENCHMARK(BM_PlainFileReads)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LibzipOpenArchiveReads(benchmark::State& state) {
    auto texts = Texts();
    int err = 0;
    zip_t* z = zip_open(texts.file.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!z) return state.SkipWithError("cannot open the bundle");
    for (auto _ : state) {
        std::size_t total = ReadEntries(z, texts.entries);
        if (total == 0) state.SkipWithError("an entry could not be read");
        benchmark::DoNotOptimize(total);
    }
    // Closes the archive without writing anything back.
    zip_discard(z);
    state.SetItemsProcessed(state.iterations() * kTexts);
}
BENCHMARK(BM_LibzipOpenArchiveReads)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CatalogLabelLoad(benchmark::State& state) {
    auto& content = Shared();
    engine::Engine engine;
    CatalogOptions o;
    o.builtinDir = content.root / "out";
    AssetCatalog catalog(o);
    auto init = catalog.InitializeAsync();
    Pump(engine, catalog, init);
    // One load before timing checks and opens the bundle, as the libzip side opens its archive first.
    auto warm = catalog.LoadAssetsAsync({"bench"}, nullptr);
    Pump(engine, catalog, warm);
    warm.Release();
    // Drops the warm-up's texts, so that the first timed load has to read them again.
    catalog.UnloadUnusedAssets();
    for (auto _ : state) {
        std::size_t n = 0;
        auto h = catalog.LoadAssetsAsync({"bench"}, [&](engine::Object*) { ++n; });
        Pump(engine, catalog, h);
        if (n != kTexts) state.SkipWithError("not every asset arrived");
        state.PauseTiming();
        h.Release();
        // Releasing and unloading go untimed, but must happen in each round: texts still loaded
        // would leave the next round nothing to read.
        catalog.UnloadUnusedAssets();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kTexts);
}
BENCHMARK(BM_CatalogLabelLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LibzipColdOpenCheckRead(benchmark::State& state) {
    auto& content = Shared();
    auto texts = Texts();
    for (auto _ : state) {
        // Texts has parsed this file already; it is parsed again here because a new catalog has to
        // do so in each round.
        auto catalog = ParseCatalog(ReadAll(content.root / "out" / kCatalogFileName), "bench");
        benchmark::DoNotOptimize(catalog);
        std::string bytes = ReadAll(texts.file);
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int len = 0;
        EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_sha256(), nullptr);
        static const char* hex = "0123456789abcdef";
        std::string got;
        // Two digits for each byte, the high half first: 0xAF gives "af". The 32 bytes become 64
        // lower-case characters, to be compared with the catalog's text.
        for (unsigned int i = 0; i < len; ++i) {
            got += hex[digest[i] >> 4];
            got += hex[digest[i] & 15];
        }
        if (got != texts.sha256) state.SkipWithError("the bundle fails its check");
        int err = 0;
        zip_t* z = zip_open(texts.file.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
        if (!z) return state.SkipWithError("cannot open the bundle");
        std::size_t total = ReadEntries(z, texts.entries);
        zip_discard(z);
        if (total == 0) state.SkipWithError("an entry could not be read");
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kTexts);
}
BENCHMARK(BM_LibzipColdOpenCheckRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CatalogLabelLoadCold(benchmark::State& state) {
    auto& content = Shared();
    engine::Engine engine;
    CatalogOptions o;
    o.builtinDir = content.root / "out";
    for (auto _ : state) {
        auto catalog = std::make_unique<AssetCatalog>(o);
        std::size_t n = 0;
        // No InitializeAsync comes first, so the time of this load includes bringing the new
        // catalog up.
        auto h = catalog->LoadAssetsAsync({"bench"}, [&](engine::Object*) { ++n; });
        Pump(engine, *catalog, h);
        if (n != kTexts) state.SkipWithError("not every asset arrived");
        state.PauseTiming();
        // The handle is released while its catalog still exists, and the catalog is then destroyed
        // outside the timing.
        h.Release();
        catalog.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kTexts);
}
BENCHMARK(BM_CatalogLabelLoadCold)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InstantiatePrefab100(benchmark::State& state) {
    auto& content = Shared();
    engine::Engine engine;
    engine.CreateScene("Main");
    CatalogOptions o;
    o.builtinDir = content.root / "out";
    o.components = &Types();
    AssetCatalog catalog(o);
    // Loads the prefab before timing. This handle is not released in the loop, so releasing the
    // instances leaves the prefab in use.
    auto warm = catalog.LoadAssetAsync("p");
    Pump(engine, catalog, warm);
    for (auto _ : state) {
        std::vector<AsyncOperationHandle> hs;
        for (int i = 0; i < 100; ++i) hs.push_back(catalog.InstantiateAsync("p", {}, {1, 0, 0, 0}));
        Pump(engine, catalog, hs.back());
        state.PauseTiming();
        for (auto& h : hs) h.Release();
        // An untimed step, so that whatever the releases leave for the next frame is not charged
        // to the next round.
        engine.Step(1.f / 60.f);
        state.ResumeTiming();
    }
    // An inverted rate is the time divided by the count: 10 rounds taking 2 ms in all made 1000
    // instances, which gives 2 microseconds each.
    state.counters["us_per_instance"] = benchmark::Counter(
        state.iterations() * 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_InstantiatePrefab100)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
