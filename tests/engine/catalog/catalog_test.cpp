// The catalog on built-in content: loads by address and label, instantiation and release, scenes, reference
// counting, and a bundle that does not match its catalog.
#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "engine/catalog/asset_types.h"
#include "engine/catalog/catalog.h"
#include "engine/catalog/text_asset.h"
#include "engine/catalog/worker_pool.h"
#include "engine/core/log.h"
#include "tests/engine/catalog/test_components.h"
#include "tests/engine/catalog/test_game.h"

using namespace engine::catalog;
using namespace testing_catalog;

namespace {

struct CatalogLocal : ::testing::Test {
    testing_support::TempDir dir;
    engine::Engine engine;
    engine::Scene* main = engine.CreateScene("Main");
    std::unique_ptr<AssetCatalog> catalog;

    void SetUp() override {
        WriteTestGame(dir / "game");
        PackInto(dir / "game", dir / "out", dir / "key");
        Open();
    }
    void Open() {
        catalog.reset();
        CatalogOptions o;
        o.builtinDir = dir / "out";
        o.components = &TestTypes();
        catalog = std::make_unique<AssetCatalog>(o);
    }
    bool Pump(const AsyncOperationHandle& h) { return PumpHandle(engine, *catalog, h); }
};

TEST_F(CatalogLocal, LoadsByAddressAndByLabelWithOneCallbackPerAsset) {
    bool completed = false;
    auto one = catalog->LoadAssetAsync("letters/b");
    one.Completed([&](AsyncOperationHandle) { completed = true; });
    EXPECT_FALSE(completed);  // never inside the call
    ASSERT_TRUE(Pump(one));
    EXPECT_TRUE(completed);
    ASSERT_EQ(one.Status(), AsyncStatus::Succeeded);
    auto* b = one.Result<engine::TextAsset>();
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Name(), "b");
    EXPECT_EQ(b->text(), "B");

    std::vector<std::string> seen;
    int completions = 0;
    auto all = catalog->LoadAssetsAsync({"letters"}, [&](engine::Object* o) { seen.push_back(o->Name()); });
    all.Completed([&](AsyncOperationHandle h) {
        ++completions;
        EXPECT_EQ(seen.size(), 3u);  // every per-asset call comes before the completion
        EXPECT_EQ(h.Results().size(), 3u);
    });
    ASSERT_TRUE(Pump(all));
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(completions, 1);
    // The same asset object for every operation that holds it.
    EXPECT_NE(std::find(all.Results().begin(), all.Results().end(), b), all.Results().end());

    auto locator = catalog->locator();
    ASSERT_TRUE(locator);
    for (const char* key : {"letters/a", "letters", "prefabs/thing", "rooms"})
        EXPECT_NE(std::find(locator->Keys().begin(), locator->Keys().end(), key), locator->Keys().end())
            << key;

    engine::log::Capture log;
    auto none = catalog->LoadAssetAsync("nothing/here");
    ASSERT_TRUE(Pump(none));
    EXPECT_EQ(none.Status(), AsyncStatus::Failed);
    EXPECT_TRUE(log.Contains(engine::log::Level::Error, "nothing/here"));
}

TEST_F(CatalogLocal, InstantiatesUnderParentAndReleasesByObjectOrHandle) {
    auto* parent = engine::GameObject::Create("Parent", main);
    parent->transform()->SetPosition({10, 0, 0});
    auto h =
        catalog->InstantiateAsync("prefabs/thing", {1, 2, 3}, engine::Euler({0, 90, 0}), parent->transform());
    ASSERT_TRUE(Pump(h));
    ASSERT_EQ(h.Status(), AsyncStatus::Succeeded) << h.Error();
    auto* go = h.Result<engine::GameObject>();
    ASSERT_TRUE(go);
    EXPECT_EQ(go->transform()->parent(), parent->transform());
    auto p = go->transform()->position();
    EXPECT_NEAR(p.x, 1, 1e-5);  // the position is a world position
    EXPECT_NEAR(p.z, 3, 1e-5);
    auto* s = go->GetComponent<Spinner>();
    ASSERT_TRUE(s);
    EXPECT_FLOAT_EQ(s->speedAtAwake, 3.f);
    ASSERT_TRUE(s->note);
    EXPECT_EQ(s->note->text(), "A");  // the prefab's dependency came along

    engine::Ref<engine::GameObject> ref(go);
    EXPECT_TRUE(catalog->ReleaseInstance(go));
    EXPECT_FALSE(h.IsValid());
    engine.Step(0.016f);
    EXPECT_FALSE(ref);

    auto h2 = catalog->InstantiateAsync("prefabs/thing", {}, {1, 0, 0, 0});
    ASSERT_TRUE(Pump(h2));
    engine::Ref<engine::GameObject> ref2(h2.Result<engine::GameObject>());
    EXPECT_TRUE(catalog->ReleaseInstance(h2));
    EXPECT_FALSE(catalog->ReleaseInstance(h2));  // a released handle is invalid
    engine.Step(0.016f);
    EXPECT_FALSE(ref2);

    auto untracked = catalog->InstantiateAsync("prefabs/thing", {}, {1, 0, 0, 0}, nullptr, false);
    ASSERT_TRUE(Pump(untracked));
    EXPECT_FALSE(catalog->ReleaseInstance(untracked.Result<engine::GameObject>()));
    EXPECT_TRUE(untracked.IsValid());

    engine::log::Capture log;
    auto broken = catalog->InstantiateAsync("prefabs/broken", {}, {1, 0, 0, 0});
    ASSERT_TRUE(Pump(broken));
    EXPECT_EQ(broken.Status(), AsyncStatus::Failed);
    EXPECT_FALSE(broken.Result());
    EXPECT_NE(
        broken.Error().find(R"(prefabs/broken.json: object "Broken": component "Spinner": field "speed")"),
        std::string::npos)
        << broken.Error();
    EXPECT_TRUE(log.Contains(engine::log::Level::Error, "prefabs/broken.json"));
}

TEST_F(CatalogLocal, LoadsScenesSingleAdditiveAndOnActivation) {
    // The scene a single load replaces is freed, so it is known by its handle only from then on.
    const int mainHandle = main->handle();
    auto single = catalog->LoadSceneAsync("scenes/room");
    ASSERT_TRUE(Pump(single));
    ASSERT_EQ(single.Status(), AsyncStatus::Succeeded) << single.Error();
    engine::Scene* room = single.SceneResult();
    ASSERT_TRUE(room);
    EXPECT_EQ(engine.activeScene(), room);
    auto roots = room->GetRootGameObjects();
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(roots[1]->Name(), "Two");
    EXPECT_FLOAT_EQ(roots[1]->GetComponent<Spinner>()->speedAtAwake, 3.f);
    engine.Step(0.016f);
    for (engine::Scene* s : engine.loadedScenes())  // single mode replaced the scene
        EXPECT_NE(s->handle(), mainHandle);

    auto later = catalog->LoadSceneAsync("scenes/room", engine::LoadSceneMode::Additive, false);
    ASSERT_TRUE(Pump(later));
    EXPECT_EQ(later.Status(), AsyncStatus::Succeeded);
    EXPECT_FALSE(later.SceneResult());
    // loadedScenes() counts the persistent scene too.
    EXPECT_EQ(engine.loadedScenes().size(), 2u);
    later.ActivateScene();
    ASSERT_TRUE(later.SceneResult());
    EXPECT_EQ(engine.loadedScenes().size(), 3u);
    EXPECT_EQ(engine.activeScene(), room);  // additive keeps the active scene

    later.Release();  // releasing a scene load unloads its scene
    engine.Step(0.016f);
    EXPECT_EQ(engine.loadedScenes().size(), 2u);
}

// A scene load keeps its activation and its release on itself; neither may keep it alive once the
// caller has let go of every copy of the handle.
TEST_F(CatalogLocal, SceneLoadsDroppedWithoutAReleaseFreeTheirOperation) {
    for (bool activateOnLoad : {true, false}) {
        SCOPED_TRACE(activateOnLoad);
        std::weak_ptr<detail::OpState> state;
        {
            auto h = catalog->LoadSceneAsync("scenes/room", engine::LoadSceneMode::Additive, activateOnLoad);
            ASSERT_TRUE(Pump(h));
            ASSERT_EQ(h.Status(), AsyncStatus::Succeeded);
            state = h.state();
        }
        EXPECT_TRUE(state.expired());
    }
}

TEST_F(CatalogLocal, AssetsStayWhileHeldAndUnloadOnRequest) {
    auto first = catalog->LoadAssetAsync("letters/a");
    auto second = catalog->LoadAssetAsync("letters/a");
    auto inst = catalog->InstantiateAsync("prefabs/thing", {}, {1, 0, 0, 0});
    ASSERT_TRUE(Pump(first) && Pump(second) && Pump(inst));
    EXPECT_EQ(first.Result(), second.Result());
    EXPECT_EQ(catalog->LoadedAssetCount(), 2u);  // letters/a and the prefab

    first.Release();
    second.Release();
    EXPECT_EQ(catalog->UnloadUnusedAssets(), 0);  // the prefab still needs letters/a
    catalog->ReleaseInstance(inst);
    EXPECT_EQ(catalog->UnloadUnusedAssets(), 2);
    EXPECT_EQ(catalog->LoadedAssetCount(), 0u);

    // A handle released before it finishes gives back what it took when it does; only what waits for
    // the operation's end whatever happens runs then.
    auto early = catalog->InstantiateAsync("prefabs/thing", {}, {1, 0, 0, 0});
    std::vector<std::string> ran;
    early.Completed([&](AsyncOperationHandle) { ran.push_back("completed"); });
    early.Finally([&] { ran.push_back("finally"); });
    early.Release();
    ASSERT_TRUE(Pump(early));
    EXPECT_EQ(ran, std::vector<std::string>{"finally"});
    engine.Step(0.016f);
    EXPECT_EQ(catalog->UnloadUnusedAssets(), 2);
    EXPECT_TRUE(engine.activeScene()->GetRootGameObjects().empty());
    // Kept, it runs after the completion callbacks, and at once once the operation has ended.
    auto kept = catalog->LoadAssetAsync("letters/b");
    kept.Finally([&] { ran.push_back("kept finally"); });
    kept.Completed([&](AsyncOperationHandle) { ran.push_back("kept completed"); });
    ASSERT_TRUE(Pump(kept));
    kept.Finally([&] { ran.push_back("at once"); });
    EXPECT_EQ(ran, (std::vector<std::string>{"finally", "kept completed", "kept finally", "at once"}));
    kept.Release();
}

TEST_F(CatalogLocal, BundleThatFailsItsHashIsNotUsed) {
    fs::path bundle;
    for (auto& e : fs::directory_iterator(dir / "out"))
        if (e.path().filename().string().rfind("letters_", 0) == 0) bundle = e.path();
    std::string bytes = ReadText(bundle);
    bytes[bytes.size() / 2] ^= 0x20;
    WriteText(bundle, bytes);
    Open();
    engine::log::Capture log;
    auto h = catalog->LoadAssetAsync("letters/a");
    ASSERT_TRUE(Pump(h));
    EXPECT_EQ(h.Status(), AsyncStatus::Failed);
    EXPECT_FALSE(h.Result());
    EXPECT_TRUE(log.Contains(engine::log::Level::Error, "fails its SHA-256 check"));
    EXPECT_TRUE(log.Contains(bundle.filename().string()));
}

// A worker job that throws, even something that is no exception class, fails the operation it served;
// the workers go on with the next job.
TEST_F(CatalogLocal, AWorkerJobThatThrowsFailsItsOperationAndTheWorkersGoOn) {
    const AssetDecoder text = FindAssetType("text");
    struct Restore {
        AssetDecoder decoder;
        ~Restore() { RegisterAssetType("text", decoder); }
    } restore{text};
    RegisterAssetType("text", [](const AssetInfo&, Bytes) -> AssetFinish { throw 42; });
    engine::log::Capture log;
    auto h = catalog->LoadAssetAsync("letters/a");
    ASSERT_TRUE(Pump(h));
    EXPECT_EQ(h.Status(), AsyncStatus::Failed);
    EXPECT_NE(h.Error().find("int"), std::string::npos) << h.Error();
    EXPECT_TRUE(log.Contains(engine::log::Level::Error, "letters/a"));

    RegisterAssetType("text", text);
    auto again = catalog->LoadAssetAsync("letters/b");
    ASSERT_TRUE(Pump(again));
    EXPECT_EQ(again.Status(), AsyncStatus::Succeeded);
}

TEST(WorkerPool, AThrowingJobGoesToItsHandlerOrTheLogAndTheNextJobRuns) {
    engine::log::Capture log;
    std::atomic<int> handled{0}, ran{0};
    std::promise<void> third;
    {
        WorkerPool pool(1);
        pool.Submit([] { throw std::runtime_error("disk on fire"); },
                    [&](std::exception_ptr e) {
                        try {
                            std::rethrow_exception(e);
                        } catch (const std::runtime_error& ex) {
                            if (std::string(ex.what()) == "disk on fire") ++handled;
                        }
                    });
        pool.Submit([] { throw 7; });
        pool.Submit([&] {
            ++ran;
            third.set_value();
        });
        third.get_future().wait();  // one worker: the jobs before it have run
    }
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(log.Contains(engine::log::Level::Error, "catalog worker"));
}

}  // namespace
