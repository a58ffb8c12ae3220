// Remote content from the dev server over loopback: the signed catalog, downloads checked and cached by
// hash, offline runs from the cache, what happens to a tampered bundle or catalog, to answers larger than
// they may be and to a download cut short, and reading the remote catalog again once it can be reached.
#include <gtest/gtest.h>

#include "engine/catalog/bundle_store.h"
#include "engine/catalog/catalog.h"
#include "engine/catalog/catalog_sources.h"
#include "engine/catalog/static_properties.h"
#include "engine/catalog/text_asset.h"
#include "engine/core/log.h"
#include "engine/http/http_client.h"
#include "tests/engine/catalog/test_components.h"
#include "tests/engine/catalog/test_game.h"
#include "tests/tools/devserver/test_server.h"

using namespace engine::catalog;
using namespace testing_catalog;
using devserver::Fault;
using devserver::FaultKind;

namespace {

struct CatalogRemote : ::testing::Test {
    testing_support::TempDir dir;
    engine::Engine engine;
    std::unique_ptr<devserver::DevServer> server;
    devserver::Options serverOptions = testing_devserver::TestOptions();
    std::string publicKey;
    std::unique_ptr<AssetCatalog> catalog;

    fs::path served() const { return dir / "served" / "test" / "1_0_0"; }
    fs::path cache() const { return dir / "cache"; }
    static constexpr const char* kServedPath = "/content/test/1_0_0/";

    void SetUp() override {
        WriteTestGame(dir / "game");
        publicKey = PackInto(dir / "game", served(), dir / "key");
        serverOptions.contentDir = dir / "served";
        server = testing_devserver::StartServer(serverOptions);
        serverOptions.port = server->Port();  // a server started again comes back where it was
        std::string base = server->BaseUrl() + "/content/";
        // The load path names a static property, read each time the path is built.
        RegisterStaticString("Tests.ContentAddress.URL", [base] { return base + "test/1_0_0/"; });
        engine.CreateScene("Main");
    }
    void TearDown() override {
        catalog.reset();
        UnregisterStaticString("Tests.ContentAddress.URL");
    }
    void Open(std::string key = {}, engine::http::HttpClient* http = nullptr) {
        catalog.reset();
        CatalogOptions o;
        o.remoteLoadPath = "{Tests.ContentAddress.URL}";
        o.publicKey = key.empty() ? publicKey : key;
        o.cacheDir = cache();
        o.components = &TestTypes();
        o.http = http;
        catalog = std::make_unique<AssetCatalog>(o);
    }
    bool Pump(const AsyncOperationHandle& h) { return PumpHandle(engine, *catalog, h); }
    bool Init() {
        auto h = catalog->InitializeAsync();
        return Pump(h) && h.Status() == AsyncStatus::Succeeded;
    }
    std::vector<std::string> CacheFiles() const {
        std::vector<std::string> out;
        std::error_code ec;
        for (auto& e : fs::directory_iterator(cache() / "bundles", ec))
            out.push_back(e.path().filename().string());
        return out;
    }
    fs::path ServedBundle(const std::string& prefix) const {
        for (auto& e : fs::directory_iterator(served()))
            if (e.path().filename().string().rfind(prefix, 0) == 0) return e.path();
        return {};
    }
    // The letters' bundle: where the server has it, and where the cache keeps it and its download's part.
    struct Letters {
        std::string path;
        std::string bytes;
        fs::path cached, part;
    };
    Letters LettersBundle() const {
        Letters l;
        fs::path file = ServedBundle("letters_");
        l.path = kServedPath + file.filename().string();
        l.bytes = ReadText(file);
        std::string sha;
        for (auto& e : ParseCatalog(ReadText(served() / "catalog.json"), "served").bundles)
            if (e.name == file.filename().string()) sha = e.sha256;
        l.cached = cache() / "bundles" / (sha + ".bundle");
        l.part = BundleStore::DownloadPart(l.cached);
        return l;
    }
    // The server's answers to requests for `path`: the Range header each asked with ("" for none), and
    // the status.
    std::vector<std::pair<std::string, int>> Requests(const std::string& path) const {
        std::vector<std::pair<std::string, int>> out;
        for (auto& e : server->Log()) {
            if (e.path != path) continue;
            std::string range;
            for (auto& [name, value] : e.headers)
                if (name == "Range") range = value;
            out.emplace_back(range, e.status);
        }
        return out;
    }
    AsyncStatus LoadLetter() {
        auto h = catalog->LoadAssetAsync("letters/a");
        if (!Pump(h)) return AsyncStatus::None;
        return h.Status();
    }
};

TEST_F(CatalogRemote, DownloadsOnceChecksAndServesOfflineRunsFromTheCache) {
    Open();
    ASSERT_TRUE(Init());
    const auto& keys = catalog->locator()->Keys();
    auto size = catalog->GetDownloadSizeAsync(keys);
    ASSERT_TRUE(Pump(size));
    EXPECT_EQ(size.DownloadSize(), static_cast<std::int64_t>(fs::file_size(ServedBundle("letters_")) +
                                                             fs::file_size(ServedBundle("things_"))));

    auto dl = catalog->DownloadDependenciesAsync(keys, MergeMode::Union, false);
    ASSERT_TRUE(Pump(dl));
    EXPECT_EQ(dl.Status(), AsyncStatus::Succeeded) << dl.Error();
    EXPECT_EQ(CacheFiles().size(), 2u);
    auto again = catalog->GetDownloadSizeAsync(keys);
    ASSERT_TRUE(Pump(again));
    EXPECT_EQ(again.DownloadSize(), 0);

    // Offline: no server, and the catalog and bundles come from the cache.
    server->Stop();
    Open();
    auto h = catalog->LoadAssetAsync("letters/c");
    ASSERT_TRUE(Pump(h));
    ASSERT_EQ(h.Status(), AsyncStatus::Succeeded) << h.Error();
    EXPECT_EQ(h.Result<engine::TextAsset>()->text(), "C");
}

TEST_F(CatalogRemote, TamperedBundleIsRefusedAndNothingStaysInTheCache) {
    fs::path bundle = ServedBundle("letters_");
    std::string bytes = ReadText(bundle);
    bytes[bytes.size() / 3] ^= 0x01;
    WriteText(bundle, bytes);
    Open();
    engine::log::Capture log;
    auto h = catalog->LoadAssetAsync("letters/a");
    ASSERT_TRUE(Pump(h));
    EXPECT_EQ(h.Status(), AsyncStatus::Failed);
    EXPECT_TRUE(log.Contains(engine::log::Level::Error, "downloaded bundle " + bundle.filename().string() +
                                                            " fails its SHA-256 check; not used"));
    EXPECT_TRUE(CacheFiles().empty());
    // Other bundles are not affected.
    auto thing = catalog->InstantiateAsync("prefabs/broken", {}, {1, 0, 0, 0});
    ASSERT_TRUE(Pump(thing));
    EXPECT_EQ(CacheFiles().size(), 1u);
}

TEST_F(CatalogRemote, TamperedOrWronglySignedCatalogIsNotUsed) {
    // A good run first leaves a verified copy in the cache.
    Open();
    ASSERT_TRUE(Init());
    std::string json = ReadText(served() / "catalog.json");
    auto at = json.find("letters/b");
    ASSERT_NE(at, std::string::npos);
    json.replace(at, 9, "letters/z");
    WriteText(served() / "catalog.json", json);

    for (bool wrongKey : {false, true}) {
        SCOPED_TRACE(wrongKey);
        engine::log::Capture log;
        Open(wrongKey ? std::string("ZBo4dsmG+WPo15D78pdZDY0/i/PYBisMHWyNaaYYAKc=") : std::string());
        auto init = catalog->InitializeAsync();
        ASSERT_TRUE(Pump(init));
        EXPECT_EQ(init.Status(), AsyncStatus::Failed);
        EXPECT_TRUE(log.Contains(engine::log::Level::Error, "fails its signature check"));
        auto keys = catalog->locator()->Keys();
        EXPECT_EQ(std::count(keys.begin(), keys.end(), "letters/z"), 0);
        // The cached copy that passed its check still serves; with the wrong key it fails too.
        EXPECT_EQ(std::count(keys.begin(), keys.end(), "letters/b"), wrongKey ? 0 : 1);
        // The refused text never replaces the cached one.
        EXPECT_EQ(ReadText(cache() / "remote" / "catalog.json").find("letters/z"), std::string::npos);
    }
}

TEST_F(CatalogRemote, ABundleDownloadStopsAsSoonAsItPassesTheCatalogsSize) {
    auto letters = LettersBundle();
    struct Case {
        const char* name;
        Fault fault;
    };
    const std::uint64_t past = letters.bytes.size() + 4096;
    const Case cases[] = {
        {"endless", {FaultKind::Endless}},
        {"announced length too large", {FaultKind::Oversize, 500, {}, past, false}},
        {"chunked, too large", {FaultKind::Oversize, 500, {}, past, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        ASSERT_TRUE(Init());
        Fault f = c.fault;
        f.path = letters.path;
        server->Inject(f);
        engine::log::Capture log;
        EXPECT_EQ(LoadLetter(), AsyncStatus::Failed);
        EXPECT_TRUE(
            log.Contains(engine::log::Level::Error,
                         "larger than the catalog's " + std::to_string(letters.bytes.size()) + " bytes"));
        EXPECT_TRUE(CacheFiles().empty()) << CacheFiles().front();  // not even a part to go on from
    }
}

TEST_F(CatalogRemote, TheRemoteCatalogAndItsSignatureHaveTheirOwnCaps) {
    struct Case {
        const char* name;
        Fault fault;
    };
    const Case cases[] = {
        {"endless catalog",
         {FaultKind::Endless, 500, {}, 0, false, std::string(kServedPath) + "catalog.json"}},
        {"long signature",
         {FaultKind::Oversize,
          500,
          {},
          kMaxRemoteSignatureBytes + 1,
          false,
          std::string(kServedPath) + "catalog.sig"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->Inject(c.fault);
        engine::log::Capture log;
        Open();
        EXPECT_FALSE(Init());
        EXPECT_TRUE(log.Contains(engine::log::Level::Error, "could not be fetched"));
        EXPECT_TRUE(log.Contains(engine::log::Level::Error, "larger than"));
        EXPECT_TRUE(catalog->locator()->Keys().empty());
    }
}

// A download cut short keeps what arrived, never as a file that looks complete, and the next start asks
// for the rest only; whatever it is put together from, the bundle is used only once it passes its check.
TEST_F(CatalogRemote, AnInterruptedDownloadGoesOnWhereItStoppedOnTheNextStart) {
    auto letters = LettersBundle();
    const std::uint64_t half = letters.bytes.size() / 2;
    const std::string rest = "bytes=" + std::to_string(half) + "-";
    struct Case {
        const char* name;
        bool cut;                                        // the first start's download breaks off half-way
        std::string part;                                // else: the part the next start finds
        bool ignoreRange;                                // the server then ignores Range
        std::vector<std::pair<std::string, int>> asked;  // the next start's requests: Range, status
    };
    const Case cases[] = {
        {"resumed", true, "", false, {{rest, 206}}},
        {"server ignores ranges", true, "", true, {{rest, 200}}},
        {"part longer than the bundle", false, letters.bytes + "trailing bytes", false, {{"", 200}}},
        {"whole bundle in the part", false, letters.bytes, false, {}},
        {"part of other bytes", false, std::string(half, 'x'), false, {{rest, 206}, {"", 200}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(cache());
        Open();
        ASSERT_TRUE(Init());
        if (c.cut) {
            Fault cut{FaultKind::Cut};
            cut.bytes = half;
            cut.path = letters.path;
            server->Inject(cut);
            EXPECT_EQ(LoadLetter(), AsyncStatus::Failed);
            EXPECT_EQ(CacheFiles(), std::vector<std::string>{letters.part.filename().string()});
            EXPECT_EQ(fs::file_size(letters.part), half);
        } else {
            WriteText(letters.part, c.part);
        }
        // Leftovers no download can go on from: an unchecked download and another bundle's part.
        WriteText(cache() / "bundles" / "0123.bundle.download", "half");
        WriteText(cache() / "bundles" / "4567.bundle.download.part", "half");

        if (c.ignoreRange) server->Inject({FaultKind::NoRange, 500, {}, 0, false, letters.path});
        server->ClearLog();
        Open();
        ASSERT_EQ(LoadLetter(), AsyncStatus::Succeeded);
        EXPECT_EQ(Requests(letters.path), c.asked);
        EXPECT_EQ(ReadText(letters.cached), letters.bytes);
        EXPECT_EQ(CacheFiles(), std::vector<std::string>{letters.cached.filename().string()});
    }
}

TEST_F(CatalogRemote, ARemoteCatalogThatCouldNotBeReadIsReadAgainOnceTheServerIsBack) {
    server->Stop();
    Open();
    EXPECT_FALSE(Init());
    ASSERT_TRUE(catalog->locator());
    EXPECT_TRUE(catalog->locator()->Keys().empty());
    ASSERT_TRUE(catalog->CanRetryInitialize());
    auto stillDown = catalog->RetryInitializeAsync();
    ASSERT_TRUE(Pump(stillDown));
    EXPECT_EQ(stillDown.Status(), AsyncStatus::Failed);

    server = testing_devserver::StartServer(serverOptions);
    ASSERT_TRUE(catalog->CanRetryInitialize());
    auto again = catalog->RetryInitializeAsync();
    // A load asked for meanwhile waits for the catalogs, and finds what they list.
    auto letter = catalog->LoadAssetAsync("letters/c");
    EXPECT_EQ(catalog->locator(), nullptr);
    ASSERT_TRUE(Pump(letter));
    EXPECT_EQ(again.Status(), AsyncStatus::Succeeded) << again.Error();
    ASSERT_EQ(letter.Status(), AsyncStatus::Succeeded) << letter.Error();
    EXPECT_EQ(letter.Result<engine::TextAsset>()->text(), "C");
    EXPECT_FALSE(catalog->CanRetryInitialize());

    // A run that has a remote catalog, if only the cached one, has nothing to read again.
    server->Stop();
    Open();
    EXPECT_FALSE(Init());
    EXPECT_FALSE(catalog->CanRetryInitialize());
}

// The answers come in on the client's own thread; a wait for the catalog's work ends when one is ready,
// whoever polls the client.
TEST_F(CatalogRemote, WaitingForWorkEndsWhenAnAnswerIsReadyOnASharedClient) {
    engine::http::HttpClient client;
    Open({}, &client);
    auto init = catalog->InitializeAsync();
    const auto longWait = std::chrono::seconds(20);
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 100 && !init.IsDone(); ++i) {
        engine.Step(1.f / 60.f);
        client.Poll();
        if (!init.IsDone()) catalog->WaitForWork(longWait);
    }
    EXPECT_TRUE(init.IsDone());
    EXPECT_EQ(init.Status(), AsyncStatus::Succeeded) << init.Error();
    EXPECT_LT(std::chrono::steady_clock::now() - start, longWait / 2);
}

}  // namespace
