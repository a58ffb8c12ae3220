// The game's animation content end to end: the real content folder packed (the figure and flag made by the
// generator at pack time), read through the catalog, instantiated from its prefabs and played.
#include <gtest/gtest.h>

#include "engine/anim/anim_assets.h"
#include "engine/anim/animation_system.h"
#include "engine/anim/animator.h"
#include "engine/anim/bind/bind_anim.h"
#include "engine/anim/world_skeleton.h"
#include "engine/catalog/catalog.h"
#include "engine/catalog/media_types.h"
#include "engine/render/bind/bind_render.h"
#include "engine/render/mesh_renderer.h"
#include "tests/engine/catalog/content_fixture.h"

using namespace testing_catalog;

namespace engine {
namespace {

// Plays the packed figure and flag prefabs in an engine and checks their states and loops. Types
// and bindings are registered once for the suite; then, for each test, SetUp packs the source
// tree's content into a temporary folder and opens a catalog on it. Instantiate loads a prefab by
// its address through that catalog, and Steps moves time on so that the animation system can play
// it. Registration has to precede any loading.
struct GameAnimationContent : ::testing::Test {
    static void SetUpTestSuite() {
        catalog::RegisterMediaTypes();
        anim::RegisterAnimationTypes();
        // The prefabs name render and animation components, which scene files know from their bindings.
        lua::RegisterEngineRender();
        lua::RegisterEngineAnim();
    }
    testing_support::TempDir dir;
    Engine engine;
    AnimationSystem animation;
    std::unique_ptr<catalog::AssetCatalog> assets;

    void SetUp() override {
        const char* root = std::getenv("VOK_SOURCE_DIR");
        // A fatal failure here ends SetUp and skips the test body, before a null pointer can be
        // made into a path.
        ASSERT_TRUE(root) << "VOK_SOURCE_DIR names the source tree";
        PackInto(fs::path(root) / "game", dir / "out", dir / "key");
        catalog::CatalogOptions o;
        o.builtinDir = dir / "out";
        assets = std::make_unique<catalog::AssetCatalog>(o);
        auto init = assets->InitializeAsync();
        ASSERT_TRUE(PumpHandle(engine, *assets, init));
    }
    // Uses EXPECT because ASSERT macros need a function returning void; callers therefore assert
    // the returned pointer themselves.
    GameObject* Instantiate(const std::string& address) {
        auto h = assets->InstantiateAsync(address, Vector3(0), Quaternion(1, 0, 0, 0));
        EXPECT_TRUE(PumpHandle(engine, *assets, h));
        EXPECT_EQ(h.Status(), catalog::AsyncStatus::Succeeded) << h.Error();
        return h.Result<GameObject>();
    }
    // Advances in fixed steps of 0.05 s, so 0.1 makes two steps. A duration between multiples is
    // rounded up to the next step.
    void Steps(float seconds) {
        for (float t = 0; t < seconds; t += 0.05f) engine.Step(0.05f);
    }
};

TEST_F(GameAnimationContent, TheFigurePrefabStandsSkinnedAndMovesBetweenItsStates) {
    GameObject* figure = Instantiate("prefabs/figure");
    ASSERT_TRUE(figure);
    auto* body = figure->GetComponentInChildren<SkinnedMeshRenderer>();
    ASSERT_TRUE(body);
    EXPECT_EQ(body->bones.size(), 11u);
    EXPECT_NEAR(body->sharedMesh->bounds().size().y, 1.8f, 0.05f);
    auto* animator = figure->GetComponent<Animator>();
    ASSERT_TRUE(animator);
    Steps(0.1f);
    EXPECT_EQ(animator->currentState(), "idle");
    animator->SetTrigger("walk");
    Steps(0.1f);
    EXPECT_EQ(animator->currentState(), "walk");
    animator->SetTrigger("kick");
    // Long enough to enter the kick but not to finish it.
    Steps(0.3f);
    EXPECT_EQ(animator->currentState(), "kick");
    Steps(0.8f);  // past the kick's end
    // No trigger was set for this: the end of the kick clip leads back to idle.
    EXPECT_EQ(animator->currentState(), "idle");
}

TEST_F(GameAnimationContent, TheFlagPrefabWavesOnItsOwn) {
    GameObject* flag = Instantiate("prefabs/flag");
    ASSERT_TRUE(flag);
    auto* skeleton = flag->GetComponent<WorldSkeleton>();
    ASSERT_TRUE(skeleton && skeleton->skeleton());
    EXPECT_TRUE(skeleton->skeleton()->texture());
    int loops = 0;
    Steps(0.1f);
    auto entry = skeleton->state()->GetCurrent(0);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->animationName(), "wave");
    // Attached after the first 0.1 s, and called at the end of each pass of the looping animation.
    // It captures `loops` by reference, so the entry must not be stepped after this test returns.
    entry->OnComplete([&] { ++loops; });
    Steps(2.0f);
    EXPECT_EQ(loops, 2);
}

}  // namespace
}  // namespace engine
