// The GameUtils tweens: where they end and when their callbacks run, the node guard that completes them
// when an object is destroyed (and leaves an image's fade alone), and DOKill with and without completion.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/render/material.h"
#include "engine/tween/tween_manager.h"
#include "engine/ui/image.h"
#include "shell/ui/game_object_extend.h"
#include "shell/ui/game_utils_tween.h"
#include "shell/ui/tweening_exten.h"

namespace {

using engine::GameObject;
using engine::Vector3;

constexpr float kStep = 0.125f;  // exact in binary: four steps are half a second

// Runs the tweens by hand: time moves only when a test calls Steps, so the state between two
// frames can be checked exactly.
class TweenHelpersTest : public ::testing::Test {
protected:
    void Steps(int n) {
        for (int i = 0; i < n; ++i) engine.Step(kStep);
    }
    // The counter is captured by reference, so it has to outlive the tween that holds the
    // callback.
    ACTION Count(int& calls) {
        return [&calls] { ++calls; };
    }

    // Members are built in this order, so the engine and the tween service exist before the object
    // is created. The fixture never deletes go or node; once a test has destroyed the object and
    // stepped a frame, neither pointer may be used.
    engine::Engine engine;
    engine::TweenManager tweens;
    GameObject* go = GameObject::Create("Box");
    engine::Transform* node = go->transform();
};

TEST_F(TweenHelpersTest, DOMoveEndsOnTheWorldPositionAndCallsBackOnceAtTheEnd) {
    auto* parent = GameObject::Create("Parent");
    // With the parent at x = 10, world x 1 is local x -9, so a tween that wrote the local position
    // would miss the expected value.
    parent->transform()->SetPosition({10, 0, 0});
    node->SetParent(parent->transform(), false);
    int calls = 0;
    GameUtils::DOMove(node, {1, 2, 3}, 0.5f, Count(calls));
    EXPECT_NE(go->GetComponent<TweeningExten>(), nullptr);  // the node's object is guarded

    // Three steps are 0.375 s of the 0.5 s; the fourth reaches the end.
    Steps(3);
    EXPECT_EQ(calls, 0);
    EXPECT_NE(node->position(), Vector3(1, 2, 3));
    Steps(1);
    EXPECT_EQ(node->position(), Vector3(1, 2, 3));  // exactly, in world space
    EXPECT_EQ(calls, 1);
    // Steps past the end would show a callback that repeats or a tween that is never taken off the
    // active list.
    Steps(4);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(tweens.activeCount(), 0u);
}

TEST_F(TweenHelpersTest, EachNodeTweenMovesItsOwnValue) {
    const engine::Quaternion quarter = glm::angleAxis(glm::radians(90.0f), Vector3(0, 1, 0));
    // Both tweens run on the same node at the same time, so one overwriting the other's value
    // would show.
    GameUtils::DOLocalMove(node, {0, 5, 0}, 0.5f, nullptr);
    GameUtils::DOScale(node, {2, 2, 2}, 0.5f, nullptr);
    Steps(4);
    EXPECT_EQ(node->localPosition(), Vector3(0, 5, 0));
    EXPECT_EQ(node->localScale(), Vector3(2, 2, 2));

    GameUtils::DORotate(node, {0, 90, 0}, 0.5f, nullptr);
    Steps(4);
    // Two unit quaternions with a dot product of 1 are the same rotation; the tolerance allows for
    // rounding.
    EXPECT_NEAR(glm::dot(node->rotation(), quarter), 1.0f, 1e-5f);
    GameUtils::DORotateQuaternion(node, engine::Quaternion(1, 0, 0, 0), 0.5f, nullptr);
    Steps(4);
    // A quaternion and its negative are the same rotation, so w may end at 1 or -1.
    EXPECT_NEAR(std::fabs(node->rotation().w), 1.0f, 1e-5f);
}

TEST_F(TweenHelpersTest, DestroyingTheObjectDuringDOScaleSetsTheEndScaleAndCallsBackDuringTheDestruction) {
    int calls = 0;
    bool nodeThereWhenCalled = false;
    // The Ref can be asked whether its target still lives, which the plain node pointer can't once
    // the object is gone.
    engine::Ref<engine::Transform> watched(node);
    GameUtils::DOScale(node, {3, 3, 3}, 1.0f, [&] {
        ++calls;
        nodeThereWhenCalled = watched.Alive() && watched->localScale() == Vector3(3, 3, 3);
    });
    // Only a quarter of the second has passed, so a scale of 3 in the callback can come only from
    // the guard completing the tween.
    Steps(2);
    engine::Destroy(go);
    EXPECT_EQ(calls, 0);  // destruction happens at the end of the frame
    Steps(1);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(nodeThereWhenCalled);
    EXPECT_FALSE(watched.Alive());
    EXPECT_EQ(tweens.activeCount(), 0u);
}

TEST_F(TweenHelpersTest, DOKillStopsWhereTheNodeIsOrCompletesWhenAsked) {
    struct Case {
        bool complete;
        Vector3 expected;
        int calls;
    };
    for (const Case& c : {Case{false, Vector3(0), 0}, Case{true, Vector3(4, 0, 0), 1}}) {
        // Both cases use the same node, so the second must start again from the origin.
        node->SetPosition({0, 0, 0});
        int calls = 0;
        GameUtils::DOMove(node, {4, 0, 0}, 1.0f, Count(calls));
        Steps(2);
        // The place after 0.25 s is read and not computed, so the test doesn't depend on the
        // easing curve.
        const Vector3 midway = node->position();
        EXPECT_GT(midway.x, 0);
        GameUtils::DOKill(node, c.complete);
        EXPECT_EQ(node->position(), c.complete ? c.expected : midway) << c.complete;
        // Ten steps are 1.25 s, longer than the whole tween: one that survived the kill would move
        // the node or call back again.
        Steps(10);
        EXPECT_EQ(node->position(), c.complete ? c.expected : midway) << c.complete;
        EXPECT_EQ(calls, c.calls) << c.complete;
    }
    GameUtils::DOKill(nullptr);  // nothing to kill, nothing happens
}

TEST_F(TweenHelpersTest, TheGuardLeavesAnImageFadeToEndByItself) {
    auto* image = go->AddComponent<engine::Image>();
    image->color = engine::Color(1, 1, 1, 1);
    int fadeCalls = 0, moveCalls = 0;
    // The two tweens differ in target: the fade belongs to the image, the move to the node, and
    // the guard completes only the node's.
    GameUtils::DOFadeImage(image, 0.0f, 1.0f, Count(fadeCalls));
    GameUtils::DOMove(node, {1, 0, 0}, 1.0f, Count(moveCalls));
    EXPECT_EQ(go->GetComponents<TweeningExten>().size(), 1u);  // one guard for both
    Steps(2);
    engine::Destroy(go);
    Steps(1);
    EXPECT_EQ(moveCalls, 1);  // the node's tween completed with the object
    EXPECT_EQ(fadeCalls, 0);  // the image's was not: its target is gone, so it ends without callbacks
    // Another full second, the whole length of the fade, so a callback that was merely late would
    // have come by now.
    Steps(8);
    EXPECT_EQ(fadeCalls, 0);
    EXPECT_EQ(tweens.activeCount(), 0u);
}

TEST_F(TweenHelpersTest, FadesReachTheirAlphaAndTheMaterialFadeAddsNoGuard) {
    auto* image = go->AddComponent<engine::Image>();
    image->color = engine::Color(0.5f, 0.5f, 0.5f, 1);
    auto material = std::make_shared<engine::Material>("Unlit/Color");
    material->SetColor(engine::Color(1, 0, 0, 1));
    int calls = 0;
    GameUtils::DOFadeImage(image, 0.25f, 0.5f, Count(calls));
    // Only a raw pointer is handed over; the test's shared_ptr keeps the material alive until the
    // fade has ended.
    GameUtils::DOFadeMaterial(material.get(), 0.5f, 0.5f, Count(calls));
    Steps(4);
    // The colour channels start at values other than the target alpha, so a fade that touched them
    // would show.
    EXPECT_EQ(image->color, engine::Color(0.5f, 0.5f, 0.5f, 0.25f));
    EXPECT_EQ(material->color(), engine::Color(1, 0, 0, 0.5f));
    EXPECT_EQ(calls, 2);
}

TEST_F(TweenHelpersTest, ACallbackRunDuringTheDestructionMayTweenAndWaitOnTheDyingObject) {
    int calls = 0;
    // Starts as a non-empty handle, so that the check below passes only if the callback ran and
    // WaitForSeconds returned an empty one.
    engine::CoHandle late{1};
    // The callback runs while the object is being destroyed and tries to start a tween and a wait
    // on it; neither may ever call back, so the count stays at 1.
    GameUtils::DOMove(node, {1, 0, 0}, 1.0f, [&] {
        ++calls;
        GameUtils::DOScale(node, {2, 2, 2}, 1.0f, [&] { ++calls; });
        late = GameObjectExtend::WaitForSeconds(go, 0.1f, [&] { ++calls; });
    });
    Steps(1);
    engine::Destroy(go);
    Steps(1);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(late);  // nothing starts on an object on its way out
    // New guarded objects and ten more steps, longer than the scale or the wait would take, give
    // anything left over from the dead object its chance to run.
    for (int i = 0; i < 3; ++i) GameObject::Create("Next")->AddComponent<TweeningExten>();
    Steps(10);
    EXPECT_EQ(calls, 1);
}

TEST_F(TweenHelpersTest, AMissingTargetIsAnErrorThatNamesTheOperation) {
    try {
        GameUtils::DOMove(nullptr, {1, 2, 3}, 1.0f, nullptr);
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "GameUtils.DOMove: the target is missing");
    }
    EXPECT_THROW(GameUtils::DOFadeImage(nullptr, 0, 1, nullptr), std::invalid_argument);
}

TEST(TweenHelpersWithoutService, StartingATweenSaysThatNoTweenServiceRuns) {
    // No TweenManager is made here, unlike in the fixture: starting a tween must then throw, while
    // killing is allowed and does nothing.
    engine::Engine engine;
    auto* go = GameObject::Create("Box");
    EXPECT_THROW(GameUtils::DOScale(go->transform(), {2, 2, 2}, 1.0f, nullptr), std::logic_error);
    GameUtils::DOKill(go->transform(), true);  // nothing runs, nothing to kill
}

}  // namespace
