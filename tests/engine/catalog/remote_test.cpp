// Remote content from the dev server over loopback: the signed catalog, downloads checked and cached by
// hash, offline runs from the cache, and what happens to a tampered bundle or catalog and to a download
// cut short.
#include <gtest/gtest.h>

#include "engine/catalog/catalog.h"
#include "engine/catalog/static_properties.h"
#include "engine/catalog/text_asset.h"
#include "engine/core/log.h"
#include "tests/engine/catalog/test_components.h"
#include "tests/engine/catalog/test_game.h"
#include "tests/tools/devserver/test_server.h"

using namespace engine::catalog;
using namespace testing_catalog;

namespace {

struct CatalogRemote : ::testing::Test {
    testing_support::TempDir dir;
    engine::Engine engine;
    std::unique_ptr<devserver::DevServer> server;
    std::string publicKey;
    std::unique_ptr<AssetCatalog> catalog;

    fs::path served() const { return dir / "served" / "test" / "1_0_0"; }
    fs::path cache() const { return dir / "cache"; }

    void SetUp() override {
        WriteTestGame(dir / "game");
        publicKey = PackInto(dir / "game", served(), dir / "key");
        auto o = testing_devserver::TestOptions();
        o.contentDir = dir / "served";
        server = testing_devserver::StartServer(o);
        std::string base = server->BaseUrl() + "/content/";
        // The load path names a static property, read each time the path is built.
        RegisterStaticString("Tests.ContentAddress.URL", [base] { return base + "test/1_0_0/"; });
        engine.CreateScene("Main");
    }
    void TearDown() override {
        catalog.reset();
        UnregisterStaticString("Tests.ContentAddress.URL");
    }
    void Open(std::string key = {}) {
        catalog.reset();
        CatalogOptions o;
        o.remoteLoadPath = "{Tests.ContentAddress.URL}";
        o.publicKey = key.empty() ? publicKey : key;
        o.cacheDir = cache();
        o.components = &TestTypes();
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

TEST_F(CatalogRemote, InterruptedDownloadLeavesNothingUsableAndALaterRunCompletesIt) {
    Open();
    ASSERT_TRUE(Init());
    server->Inject({devserver::FaultKind::Truncate}, 1);
    engine::log::Capture log;
    auto h = catalog->LoadAssetAsync("letters/a");
    ASSERT_TRUE(Pump(h));
    EXPECT_EQ(h.Status(), AsyncStatus::Failed);
    EXPECT_TRUE(log.Contains(engine::log::Level::Error, "download of bundle"));
    EXPECT_TRUE(CacheFiles().empty()) << CacheFiles().front();

    // A later run, with a stray partial file from a crash beside the cache.
    WriteText(cache() / "bundles" / "0123.bundle.download", "half");
    Open();
    auto later = catalog->LoadAssetAsync("letters/a");
    ASSERT_TRUE(Pump(later));
    ASSERT_EQ(later.Status(), AsyncStatus::Succeeded) << later.Error();
    EXPECT_EQ(later.Result<engine::TextAsset>()->text(), "A");
    auto files = CacheFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(fs::path(files[0]).extension(), ".bundle");
}

}  // namespace
