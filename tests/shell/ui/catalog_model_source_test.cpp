// The catalog's model source on a small content folder made by the pack library: the preview's default
// source while a catalog is current, instances held until released, failures and early releases.
#include <gtest/gtest.h>

#include <memory>

#include "engine/catalog/catalog.h"
#include "engine/catalog/media_types.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/render/bind/bind_render.h"
#include "engine/render/mesh_renderer.h"
#include "shell/ui/catalog_model_source.h"
#include "shell/ui/show_3d_image.h"
#include "tests/engine/catalog/content_fixture.h"

namespace {

using engine::GameObject;
using engine::catalog::AssetCatalog;
using namespace testing_catalog;

// Packs a small content folder for each test, opens it as a catalog and watches which instances
// appear under one anchor. The first test goes through Show3DImage and the default source, the
// second calls sources directly. Pump steps frames until an expected result arrives, while Settle
// lets time pass to show that nothing more does. Both tests finish by unloading unused assets and
// expecting a count of zero, so a reference that is still held shows up there.
class CatalogModelSourceTest : public ::testing::Test {
protected:
    // Runs once for the suite, ahead of the first SetUp, so the types are registered before any
    // catalog opens.
    static void SetUpTestSuite() {
        engine::catalog::RegisterMediaTypes();
        engine::lua::RegisterEngineRender();  // the prefab names the render components
    }

    void SetUp() override {
        // The duck refers to its mesh and material by address: the material is a file in the same
        // bundle, the sphere a builtin entry without a file.
        WriteText(dir / "game/content.json", R"({
  "bundles": [{"name": "models", "assets": [
    {"file": "duck.json", "type": "prefab", "address": "prefabs/duck"},
    {"file": "duck_material.json", "type": "material", "address": "materials/duck"}]}],
  "builtin": [{"address": "meshes/sphere", "type": "mesh", "primitive": "sphere"}]})");
        // The root's own position is (7, 7, 7), so the local position of zero that the first test
        // expects can't come from the prefab itself.
        WriteText(dir / "game/duck.json", R"({"root": {"name": "Duck", "position": [7, 7, 7], "components": [
    {"type": "MeshFilter", "fields": {"mesh": {"asset": "meshes/sphere"}}},
    {"type": "MeshRenderer", "fields": {"materials": [{"asset": "materials/duck"}]}}]}})");
        WriteText(dir / "game/duck_material.json",
                  R"({"shader": "Standard", "properties": {"_Color": [1, 1, 0, 1]}})");
        // All three files must be written before this, as the catalog below opens the packed
        // output and not the sources.
        PackInto(dir / "game", dir / "out", dir / "key");
        engine::catalog::CatalogOptions o;
        o.builtinDir = dir / "out";
        catalog = std::make_unique<AssetCatalog>(o);

        scene = engine.CreateScene("preview");
        anchor = scene->CreateGameObject("GenPos");
        anchor->transform()->SetPosition({5, 0, 0});
    }

    bool Pump(const std::function<bool()>& done) { return PumpFrames(engine, *catalog, done); }
    // Steps until the catalog has nothing more to deliver for a while.
    void Settle() {
        // A fixed number of rounds, because there is no condition to wait for when the point is
        // that nothing arrives. Each round runs a frame, then gives the catalog 5 ms to wait for
        // work.
        for (int i = 0; i < 20; ++i) {
            engine.Step(1 / 60.0f);
            catalog->WaitForWork(std::chrono::milliseconds(5));
        }
    }

    // Members are destroyed in reverse: the catalog first, then the engine, and the folder last,
    // so the files outlast the catalog that reads them.
    testing_support::TempDir dir;
    engine::Engine engine;
    std::unique_ptr<AssetCatalog> catalog;
    engine::Scene* scene = nullptr;
    GameObject* anchor = nullptr;
};

TEST_F(CatalogModelSourceTest, PreviewUsesTheCatalogByDefaultAndGivesEverythingBackWhenDestroyed) {
    ASSERT_EQ(ModelSource::Current(), &CatalogModelSource::Default());
    auto* host = scene->CreateGameObject("Preview");
    auto* image = host->AddComponent<engine::RawImage>();
    auto* preview = host->AddComponent<Show3DImage>();
    // Nothing calls ShowModel for this first model: the preview starts loading modelPath by itself
    // once frames run, so the fields are filled in before Pump.
    preview->modelPath = "prefabs/duck";
    preview->genPos = anchor->transform();
    preview->rawImage = image;
    preview->camera = scene->CreateGameObject("Camera")->AddComponent<engine::Camera>();

    ASSERT_TRUE(Pump([&] { return preview->currentTexture() != nullptr; }));
    ASSERT_EQ(anchor->transform()->childCount(), 1);
    GameObject* duck = anchor->transform()->GetChild(0)->gameObject();
    EXPECT_EQ(duck->Name(), "Duck");
    EXPECT_EQ(duck->transform()->localPosition(), engine::Vector3(0));
    EXPECT_EQ(image->texture, preview->currentTexture());

    // The silhouette darkens the instance's own materials, never the catalog's shared one.
    preview->ShowModel("prefabs/duck", true);
    Settle();
    ASSERT_EQ(anchor->transform()->childCount(), 1);  // the first instance went
    auto* shadow = anchor->transform()->GetChild(0)->gameObject()->GetComponent<engine::MeshRenderer>();
    // The first instance is gone by now, so `duck` serves only as an address to compare and must
    // not be dereferenced.
    ASSERT_NE(shadow->gameObject(), duck);
    EXPECT_EQ(shadow->materials().at(0)->shader()->Name(), "Unlit/Color");
    auto shared = catalog->LoadAssetAsync("materials/duck");
    ASSERT_TRUE(Pump([&] { return shared.IsDone(); }));
    auto* material = shared.Result<engine::Material>();
    ASSERT_TRUE(material);
    EXPECT_EQ(material->shader()->Name(), "Standard");
    EXPECT_EQ(material->color(), engine::Color(1, 1, 0, 1));
    // This handle is the test's own. Kept, it would still count as a use of the material, and the
    // loaded count below could not reach zero.
    shared.Release();

    // The anchor is a separate object and survives the host, so its child goes only if the preview
    // gives the instance back.
    engine::Destroy(host);
    Settle();
    EXPECT_EQ(anchor->transform()->childCount(), 0);
    EXPECT_EQ(CatalogModelSource::Default().HeldRequests(), 0u);
    catalog->UnloadUnusedAssets();
    EXPECT_EQ(catalog->LoadedAssetCount(), 0u);

    catalog.reset();
    EXPECT_EQ(ModelSource::Current(), nullptr);  // no catalog, no source
}

TEST_F(CatalogModelSourceTest, FailedAndReleasedRequestsHoldNothing) {
    // A source of the test's own, so HeldRequests counts only the requests made here.
    CatalogModelSource source;
    int calls = 0;
    // Starts as a real object, so the null seen later must have come from a completion.
    GameObject* got = anchor;
    auto count = [&](GameObject* go) {
        ++calls;
        got = go;
    };

    engine::log::Capture log;
    // Two kinds of failure: an address the content does not list, and one that exists but names a
    // material. Each must still complete, once, with null.
    auto missing = source.InstantiateAsync("prefabs/none", {}, {1, 0, 0, 0}, anchor->transform(), count);
    auto notAPrefab = source.InstantiateAsync("materials/duck", {}, {1, 0, 0, 0}, anchor->transform(), count);
    EXPECT_EQ(calls, 0);  // never inside the call
    ASSERT_TRUE(Pump([&] { return calls == 2; }));
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(source.HeldRequests(), 0u);
    EXPECT_TRUE(log.Contains(engine::log::Level::Error, "prefabs/none"));
    source.ReleaseInstance(missing);  // already gone: ignored
    source.ReleaseInstance(notAPrefab);
    source.ReleaseInstance(12345);

    // Released while running: no completion and no instance, ever.
    auto early = source.InstantiateAsync("prefabs/duck", {}, {1, 0, 0, 0}, anchor->transform(), count);
    source.ReleaseInstance(early);
    Settle();
    // Still the two failures from above; the released request added no call.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(anchor->transform()->childCount(), 0);

    // The source's end releases what it still shows.
    {
        // The request's id is dropped, so nothing but the source's destructor, at the closing
        // brace, can release this instance. After the brace `got` points to a released object and
        // is not used again.
        CatalogModelSource shortLived;
        shortLived.InstantiateAsync("prefabs/duck", {}, {1, 0, 0, 0}, anchor->transform(), count);
        ASSERT_TRUE(Pump([&] { return calls == 3; }));
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->transform()->parent(), anchor->transform());
    }
    Settle();
    EXPECT_EQ(anchor->transform()->childCount(), 0);
    catalog->UnloadUnusedAssets();
    EXPECT_EQ(catalog->LoadedAssetCount(), 0u);
}

}  // namespace
