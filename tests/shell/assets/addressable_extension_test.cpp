// The asset helpers against a real catalog on packed content: foreground counting (also of operations
// whose handle is released early), the one-at-a-time preload with its stack, per-asset callbacks,
// instantiation and release, Download's log lines, and the content address.
#include <gtest/gtest.h>

#include "engine/catalog/static_properties.h"
#include "engine/core/log.h"
#include "shell/assets/addressable_extension.h"
#include "shell/assets/addressable_url.h"
#include "tests/engine/catalog/test_components.h"
#include "tests/engine/catalog/test_game.h"
#include "tests/shell/assets/shell_fixture.h"

using engine::catalog::AsyncOperationHandle;
using namespace testing_catalog;

namespace {

// Runs the asset helpers against a small game, packed into a temporary directory and opened as a
// catalog of built-in content. The helpers are static calls, and their effect is read from the
// shared services object: addressTask counts foreground operations, curKey names the preload in
// hand and preloadQueue holds those waiting. Completions arrive while frames run, so a test starts
// its operations and then calls Pump with the condition to wait for. Counts of loaded assets,
// scenes and root objects show what was kept and what was released.
struct AddressableHelpers : ::testing::Test, testing_assets::Boot {
    // Declared before the catalog so that it is destroyed after it, since the catalog's content
    // lies in here. The engine and the services sit in the Boot base and outlive both.
    testing_support::TempDir dir;
    std::unique_ptr<engine::catalog::AssetCatalog> catalog;
    void SetUp() override {
        WriteTestGame(dir / "game");
        PackInto(dir / "game", dir / "out", dir / "key");
        engine::catalog::CatalogOptions o;
        o.builtinDir = dir / "out";
        o.components = &TestTypes();
        catalog = std::make_unique<engine::catalog::AssetCatalog>(o);
    }
    bool Pump(const std::function<bool()>& done) { return PumpFrames(engine, *catalog, done); }
};

TEST_F(AddressableHelpers, PreloadsOneKeyAtATimeNewestRequestFirst) {
    AddressableExtension::PreloadObject("letters/a");
    // Nothing is running, so the first request becomes the current key at once; the two that
    // follow have to wait.
    EXPECT_EQ(services.curKey, "letters/a");
    EXPECT_TRUE(AddressableExtension::PreloadRunning());
    AddressableExtension::PreloadObject("letters/b");
    AddressableExtension::PreloadObject("letters/c");
    // Seeded with the running key so that back() is valid at the first look. The lambda adds an
    // entry only on a change, so a key seen over many frames is recorded once.
    std::vector<std::string> order{services.curKey};
    ASSERT_TRUE(Pump([&] {
        if (services.curKey != order.back()) order.push_back(services.curKey);
        return services.curKey.empty();
    }));
    // b was requested before c but loads after it: waiting keys come off a stack. The last entry
    // is the cleared key that ended the pump.
    EXPECT_EQ(order, (std::vector<std::string>{"letters/a", "letters/c", "letters/b", ""}));
    EXPECT_EQ(catalog->LoadedAssetCount(), 3u);  // preloaded assets stay loaded
    EXPECT_FALSE(AddressableExtension::PreloadRunning());
}

TEST_F(AddressableHelpers, PreloadWaitsUntilTheLastForegroundOperationCompletes) {
    auto first = AddressableExtension::LoadObject("letters/a", nullptr);
    auto second = AddressableExtension::InstantiateObject("prefabs/thing", {}, {1, 0, 0, 0}, nullptr);
    // Both are counted at the call itself, before a frame has run, and passing no callback does
    // not exempt them.
    EXPECT_EQ(services.addressTask, 2);
    AddressableExtension::PreloadObject("letters/b");
    // The key becomes current even while its load is held back, so curKey alone does not tell
    // whether a preload is loading.
    EXPECT_EQ(services.curKey, "letters/b");
    EXPECT_FALSE(AddressableExtension::PreloadRunning());  // waiting, not loading
    // Seen right after each operation's own completion step.
    std::vector<std::pair<int, bool>> seen;
    auto look = [&](AsyncOperationHandle) {
        seen.emplace_back(services.addressTask, AddressableExtension::PreloadRunning());
    };
    first.Completed(look);
    second.Completed(look);
    ASSERT_TRUE(Pump([&] { return seen.size() == 2; }));
    // The pairs hold whichever operation finishes first. The second one shows that the preload
    // starts within the last completion, not a frame later.
    EXPECT_EQ(seen[0], std::make_pair(1, false));
    EXPECT_EQ(seen[1], std::make_pair(0, true));
    ASSERT_TRUE(Pump([&] { return services.curKey.empty(); }));
    // A preload requested while one runs is only pushed, and a foreground completion meanwhile starts no
    // second load of the running key.
    AddressableExtension::PreloadObject("letters/c");
    // The count was zero when letters/c was requested, so c is already loading when this load
    // raises it to one. Its completion must then leave c alone.
    auto third = AddressableExtension::LoadObject("letters/a", nullptr);
    AddressableExtension::PreloadObject("letters/b");
    // Only b is queued; the running c is held in curKey.
    EXPECT_EQ(services.preloadQueue.size(), 1u);
    ASSERT_TRUE(Pump([&] { return services.curKey.empty() && services.addressTask == 0; }));
    EXPECT_TRUE(services.preloadQueue.empty());
}

// A caller that lets go of its handle before the load completes gets no callback, but the operation is
// still uncounted when it completes, so the waiting preload starts, and what it held goes with it.
TEST_F(AddressableHelpers, AForegroundHandleReleasedEarlyStillUncountsAndLetsThePreloadStart) {
    // start takes the counter by reference, so the callback it passes to the helper would raise
    // the loop's own calls variable.
    struct Case {
        const char* name;
        std::function<AsyncOperationHandle(int& calls)> start;
    };
    const Case cases[] = {
        {"LoadScene",
         [](int& calls) {
             return AddressableExtension::LoadScene(
                 "scenes/room", [&calls] { ++calls; }, engine::LoadSceneMode::Additive);
         }},
        {"LoadObject",
         [](int& calls) {
             return AddressableExtension::LoadObject("letters", [&calls](engine::Object*) { ++calls; });
         }},
        {"InstantiateObject",
         [](int& calls) {
             return AddressableExtension::InstantiateObject("prefabs/thing", {}, {1, 0, 0, 0},
                                                            [&calls](engine::Object*) { ++calls; });
         }},
    };
    const std::size_t scenes = engine.loadedScenes().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        auto h = c.start(calls);
        AddressableExtension::PreloadObject("letters/b");
        ASSERT_EQ(services.addressTask, 1);
        // No frame has run since the start, so the release surely comes before the completion.
        AddressableExtension::ReleaseInstanceHandle(h);
        EXPECT_FALSE(h.IsValid());
        bool preloaded = false;
        ASSERT_TRUE(Pump([&] {
            // Latched, because PreloadRunning is true only for part of the wait and is false again
            // once the pump ends.
            preloaded = preloaded || AddressableExtension::PreloadRunning();
            return services.addressTask == 0 && services.curKey.empty();
        }));
        EXPECT_TRUE(preloaded);
        EXPECT_EQ(calls, 0);
        engine.Step(0.016f);
        EXPECT_EQ(engine.loadedScenes().size(), scenes);  // the released scene went
        EXPECT_TRUE(scene->roots().empty());              // so did the released instance
        catalog->UnloadUnusedAssets();
        // letters/b is preloaded in each of the three rounds but counts as one loaded asset, so
        // the total does not grow from case to case.
        EXPECT_EQ(catalog->LoadedAssetCount(), 1u);  // only the preload's letter stays
    }
}

TEST_F(AddressableHelpers, LabelCallsBackOncePerAssetAndInstantiateReportsItsResult) {
    int calls = 0;
    auto h = AddressableExtension::LoadObject("letters", [&](engine::Object* o) {
        // A failed ASSERT leaves only the lambda, not the test. The increment is then skipped, so
        // the count of three fails as well.
        ASSERT_TRUE(dynamic_cast<engine::TextAsset*>(o));
        ++calls;
    });
    ASSERT_TRUE(Pump([&] { return h.IsDone(); }));
    engine.Step(0.016f);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(services.addressTask, 0);

    std::vector<engine::Object*> got;
    auto ok = AddressableExtension::InstantiateObject("prefabs/thing", {1, 2, 3}, {1, 0, 0, 0},
                                                      [&](engine::Object* o) { got.push_back(o); });
    // A key the catalog does not have still calls back, with null, and is still uncounted.
    auto bad = AddressableExtension::InstantiateObject("prefabs/none", {}, {1, 0, 0, 0},
                                                       [&](engine::Object* o) { got.push_back(o); });
    auto quiet = AddressableExtension::InstantiateObject("prefabs/thing", {}, {1, 0, 0, 0}, nullptr);
    ASSERT_TRUE(Pump([&] { return ok.IsDone() && bad.IsDone() && quiet.IsDone(); }));
    EXPECT_EQ(services.addressTask, 0);  // the one without a callback uncounted too
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(std::count(got.begin(), got.end(), nullptr), 1);
    // ok and bad may finish in either order, so the result is looked for in both places.
    EXPECT_EQ(got[0] ? got[0] : got[1], ok.Result());

    // A Ref turns false once its object is destroyed, so it can still be asked after the release,
    // when a raw pointer would dangle.
    engine::Ref<engine::GameObject> inst(ok.Result<engine::GameObject>());
    AddressableExtension::ReleaseInstanceHandle(AsyncOperationHandle());  // invalid: nothing happens
    AddressableExtension::ReleaseInstanceHandle(ok);
    engine.Step(0.016f);
    EXPECT_FALSE(inst);
}

TEST_F(AddressableHelpers, DownloadWithNothingRemoteWritesOneLine) {
    engine::log::Capture log;
    AddressableExtension::Download();
    ASSERT_TRUE(Pump([&] { return log.Count("Download") > 0; }));
    // Extra frames, so that a second line arriving late would be counted.
    for (int i = 0; i < 10; ++i) engine.Step(0.016f);
    EXPECT_EQ(log.Count("Download"), 1u);
}

TEST_F(AddressableHelpers, ContentAddressFollowsEnvironmentAndVersion) {
    RemoteContent::AddressableURL::SetBaseAddress("http://content.example/");
    EXPECT_EQ(RemoteContent::AddressableURL::url, "http://content.example/adLog/");
    devices.info["appVersion"] = "2.0.10";
    engine::log::Capture log;
    // URL() joins base, environment and version, with the version's dots turned into underscores,
    // and stores the result in url: test and 2.0.10 give test/2_0_10/.
    EXPECT_EQ(RemoteContent::AddressableURL::URL(), "http://content.example/test/2_0_10/");
    EXPECT_EQ(RemoteContent::AddressableURL::url, "http://content.example/test/2_0_10/");
    EXPECT_TRUE(log.Contains("envtesthttp://content.example/test/2_0_10/"));

    // With info empty, GetDeviceInfo returns the caller's default, which shows up in the path as
    // 1_0_0.
    devices.info.clear();
    devices.env = "production";
    RemoteContent::AddressableURL::RegisterProperty();
    // The catalog's load path reads the property anew each time it is built.
    EXPECT_EQ(engine::catalog::ExpandStaticStrings("{RemoteContent.AddressableURL.URL}"),
              "http://content.example/production/1_0_0/");
    // One line from the direct URL() call and one from the expansion; registering the property
    // writes none.
    EXPECT_EQ(log.Count("env"), 2u);
    // The registration is not tied to the fixture, so without this it would stay behind after the
    // devices it reads are gone.
    engine::catalog::UnregisterStaticString(RemoteContent::AddressableURL::kPropertyName);
}

}  // namespace
