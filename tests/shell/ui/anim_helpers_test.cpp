// The animation helpers: PlaySpineAnim on either skeleton (a callback per loop) and without one (the
// callback at once), and the animator's state and triggers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/animation_system.h"
#include "engine/anim/animator.h"
#include "engine/anim/skeleton_data.h"
#include "engine/anim/ui_skeleton.h"
#include "engine/anim/world_skeleton.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "shell/ui/game_utils_anim.h"

namespace {

using engine::GameObject;

// Drives the helpers against a real engine that is stepped by hand. Skeletons and the animator's
// controller are parsed from JSON text, which Bytes turns into the byte vector the readers are
// given. Time passes only in Steps, an eighth of a second at a time, so the half-second "wave"
// ends a loop on every fourth step and the tests can expect exact callback counts.
std::vector<std::uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

// One bone, one picture; "wave" lasts half a second.
const char* kFlag = R"({
  "texture": "textures/flag",
  "regions": { "cloth": [0, 0, 4, 4] },
  "bones": [ { "name": "root" } ],
  "slots": [ { "name": "cloth", "bone": "root", "attachment": "cloth" } ],
  "attachments": { "cloth": { "cloth": { "region": "cloth" } } },
  "animations": { "wave": { "duration": 0.5, "bones": { "root": { "rotate": [[0, 0], [0.5, 10]] } } } }
})";

class AnimHelpersTest : public ::testing::Test {
protected:
    void Steps(int n) {
        // 0.125 is exact in binary, so sums of steps carry no rounding: four of them make exactly
        // 0.5 s.
        for (int i = 0; i < n; ++i) engine.Step(0.125f);
    }
    template <class Skeleton>
    Skeleton* WithSkeleton(const char* name) {
        auto* skeleton = GameObject::Create(name)->AddComponent<Skeleton>();
        skeleton->SetSkeleton(engine::ReadSkeletonFile(Bytes(kFlag), "skeletons/flag.json", "flag"));
        return skeleton;
    }

    // Members are built in this order, so the engine exists before the animation system and
    // outlives it.
    engine::Engine engine;
    engine::AnimationSystem animation;
};

TEST_F(AnimHelpersTest, ALoopingAnimationCallsBackAtTheEndOfEveryLoopOnEitherSkeleton) {
    auto* ui = WithSkeleton<engine::UISkeleton>("UIFlag");
    auto* world = WithSkeleton<engine::WorldSkeleton>("WorldFlag");
    int uiLoops = 0, worldLoops = 0;
    GameUtils::PlaySpineAnim(ui->gameObject(), "wave", true, [&] { ++uiLoops; });
    GameUtils::PlaySpineAnim(world->gameObject(), "wave", true, [&] { ++worldLoops; });
    EXPECT_EQ(ui->state()->GetCurrent(0)->animationName(), "wave");
    // 0.375 s so far, one step short of the first loop's end.
    Steps(3);
    EXPECT_EQ(uiLoops, 0);
    Steps(9);  // 1.5 s: three loops
    EXPECT_EQ(uiLoops, 3);
    EXPECT_EQ(worldLoops, 3);

    int once = 0;
    // Played on the same object, this replaces the looping entry. Twelve steps cover three lengths
    // of "wave", so an animation that wrongly looped would count 3 here.
    GameUtils::PlaySpineAnim(ui->gameObject(), "wave", false, [&] { ++once; });
    Steps(12);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(uiLoops, 3);  // the replaced entry reports nothing more
}

TEST_F(AnimHelpersTest, TheUserInterfaceSkeletonComesFirst) {
    auto* ui = WithSkeleton<engine::UISkeleton>("Both");
    auto* world = ui->gameObject()->AddComponent<engine::WorldSkeleton>();
    // Both components hold the same data, so the world skeleton could play "wave" too. Its empty
    // track below therefore shows a choice, not a failure.
    world->SetSkeleton(ui->skeleton());
    GameUtils::PlaySpineAnim(ui->gameObject(), "wave", true, nullptr);
    EXPECT_NE(ui->state()->GetCurrent(0), nullptr);
    EXPECT_EQ(world->state()->GetCurrent(0), nullptr);
}

TEST_F(AnimHelpersTest, WithoutASkeletonTheCallbackRunsOnceAtOnce) {
    auto* plain = GameObject::Create("Plain");
    auto* empty = GameObject::Create("Empty")->AddComponent<engine::UISkeleton>();  // no skeleton set
    // Three ways to have nothing to play: no skeleton component, a component without data, and no
    // object. The cast gives the braced list a single element type, which a bare nullptr would
    // prevent.
    for (GameObject* go : {plain, empty->gameObject(), static_cast<GameObject*>(nullptr)}) {
        int calls = 0;
        GameUtils::PlaySpineAnim(go, "wave", true, [&] { ++calls; });
        EXPECT_EQ(calls, 1);
        // One second, two lengths of "wave": a callback still tied to the loop flag would count
        // again.
        Steps(8);
        EXPECT_EQ(calls, 1);
    }
    GameUtils::PlaySpineAnim(plain, "wave", true, nullptr);  // and no callback at all
}

TEST_F(AnimHelpersTest, PlayAnimatorAndSetAnimatorTriggerReachTheAnimatorOrNothing) {
    // No transition leads to "walk", so only PlayAnimator can reach it; "kick" is entered through
    // its trigger, from any state. All three states name the clip "still", so one clip resolves
    // them all.
    auto file = engine::ReadControllerFile(Bytes(R"({
        "defaultState": "idle", "crossFade": 0,
        "states": [ { "name": "idle", "clip": "still" }, { "name": "kick", "clip": "still" },
                    { "name": "walk", "clip": "still" } ],
        "transitions": [ { "from": "*", "trigger": "kick", "to": "kick" } ] })"),
                                           "controllers/test.json", "test");
    auto still = std::make_shared<engine::AnimationClip>("still");
    still->length = 1;
    engine::ResolveClips(*file.controller, std::vector{still}, "controllers/test.json");
    auto* figure = GameObject::Create("Figure");
    auto* animator = figure->AddComponent<engine::Animator>();
    animator->SetController(file.controller);
    Steps(1);
    EXPECT_EQ(animator->currentState(), "idle");

    GameUtils::PlayAnimator(figure, "walk");
    Steps(1);
    EXPECT_EQ(animator->currentState(), "walk");
    // The animator is in "walk" now, so this also shows that the "*" transition is not tied to the
    // default state.
    GameUtils::SetAnimatorTrigger(figure, "kick");
    Steps(1);
    EXPECT_EQ(animator->currentState(), "kick");

    // Nothing to assert: the test passes if both calls simply return.
    GameUtils::PlayAnimator(GameObject::Create("NoAnimator"), "walk");
    GameUtils::SetAnimatorTrigger(nullptr, "kick");
}

}  // namespace
