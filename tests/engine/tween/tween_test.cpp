// Tweens in the engine's frame: every kind ends on exactly its end value, the default ease, scaled time,
// kills with and without completion (from outside and from inside callbacks), and targets that go away.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/render/material.h"
#include "engine/tween/tween_manager.h"
#include "engine/ui/image.h"

namespace engine {
namespace {

constexpr float kStep = 0.25f;  // exact in binary, so four steps are exactly one second

class TweenTest : public ::testing::Test {
protected:
    Engine engine;
    TweenManager tweens;
    void Steps(int n) {
        for (int i = 0; i < n; ++i) engine.Step(kStep);
    }
    Transform* Node(const char* name, Vector3 at = Vector3(0)) {
        auto* go = GameObject::Create(name);
        go->transform()->SetPosition(at);
        return go->transform();
    }
};

float Angle(const Quaternion& a, const Quaternion& b) {
    return glm::degrees(2 * std::acos(std::min(1.0f, std::fabs(glm::dot(a, b)))));
}

TEST_F(TweenTest, EveryKindEndsExactlyOnItsEndValueAfterEasingOutQuadratically) {
    auto* parent = Node("Parent", {10, 0, 0});
    auto* node = Node("Node");
    node->SetParent(parent, false);
    node->SetLocalPosition({1, 1, 1});
    auto* imageGo = GameObject::Create("Image");
    auto* image = imageGo->AddComponent<Image>();
    auto material = std::make_shared<Material>("Unlit/Color");
    material->SetColor(Color(1, 0, 0, 1));

    // Each case starts a tween over 1 s, tells how far along the way its value is, and whether it is
    // exactly on the end value.
    struct Case {
        std::string name;
        std::function<Tween()> start;
        std::function<float()> travelled;  // fraction of the way from start to end
        std::function<bool()> exactlyAtEnd;
    };
    const Vector3 worldFrom(11, 1, 1), worldTo(1, 2, 3);
    const Quaternion spin = glm::angleAxis(glm::radians(90.0f), Vector3(1, 0, 0));
    auto fraction = [](Vector3 from, Vector3 to, Vector3 now) {
        return glm::length(now - from) / glm::length(to - from);
    };
    std::vector<Case> cases = {
        {"world position", [&] { return tweens.Move(node, worldTo, 1); },
         [&] { return fraction(worldFrom, worldTo, node->position()); },
         [&] { return node->position() == worldTo; }},
        {"local position",
         [&] {
             node->SetLocalPosition({1, 1, 1});
             return tweens.LocalMove(node, {0, 5, 0}, 1);
         },
         [&] {
             return fraction({1, 1, 1}, {0, 5, 0}, node->localPosition());
         },
         [&] { return node->localPosition() == Vector3(0, 5, 0); }},
        // From 350 to 10 degrees: 20 degrees through 0, not 340 back round.
        {"rotation from Euler angles, the short way",
         [&] {
             parent->SetRotation(Euler({0, 350, 0}));
             return tweens.Rotate(parent, {0, 370, 0}, 1);
         },
         [&] {
             return Angle(Euler({0, 350, 0}), parent->rotation()) / 20;
         },
         [&] {
             return parent->rotation() == Euler({0, 370, 0});
         }},
        {"rotation to a quaternion",
         [&] {
             parent->SetRotation(Quaternion(1, 0, 0, 0));
             return tweens.RotateQuaternion(parent, spin, 1);
         },
         [&] { return Angle(Quaternion(1, 0, 0, 0), parent->rotation()) / 90; },
         [&] { return parent->rotation() == spin; }},
        {"local scale",
         [&] {
             return tweens.Scale(node, {2, 3, 4}, 1);
         },
         [&] {
             return fraction({1, 1, 1}, {2, 3, 4}, node->localScale());
         },
         [&] { return node->localScale() == Vector3(2, 3, 4); }},
        {"image alpha", [&] { return tweens.FadeImage(image, 0, 1); }, [&] { return 1 - image->color.a; },
         [&] { return image->color == Color(1, 1, 1, 0); }},
        {"material alpha", [&] { return tweens.FadeMaterial(material.get(), 0.25f, 1); },
         [&] { return (1 - material->color().a) / 0.75f; },
         [&] { return material->color() == Color(1, 0, 0, 0.25f); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        int completions = 0;
        Tween t = c.start().OnComplete([&] { ++completions; });
        Steps(2);
        // Quadratic ease-out: 1 - (1 - 0.5)^2 of the way at half time.
        EXPECT_NEAR(c.travelled(), 0.75f, 1e-4f);
        EXPECT_TRUE(t.active());
        Steps(1);
        EXPECT_EQ(completions, 0);
        Steps(1);
        EXPECT_TRUE(c.exactlyAtEnd());
        EXPECT_EQ(completions, 1);
        EXPECT_FALSE(t.active());
        Steps(2);
        EXPECT_EQ(completions, 1);
    }
    EXPECT_EQ(tweens.activeCount(), 0u);
}

TEST_F(TweenTest, CallbacksRunInAttachOrderAndEasesAndDurationsApply) {
    auto* a = Node("A");
    std::vector<int> order;
    tweens.Move(a, {4, 0, 0}, 1)
        .SetEase(Ease::Linear)
        .OnComplete([&] { order.push_back(1); })
        .OnComplete(nullptr)  // an empty callback is skipped
        .OnComplete([&] { order.push_back(2); })
        .OnComplete([&] { order.push_back(3); });
    Steps(1);
    EXPECT_EQ(a->position(), Vector3(1, 0, 0));
    Steps(3);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));

    // Zero, negative and NaN durations end at the next step.
    int ended = 0;
    for (float d : {0.0f, -1.0f, std::nanf("")}) tweens.Scale(a, {2, 2, 2}, d).OnComplete([&] { ++ended; });
    EXPECT_EQ(ended, 0);
    Steps(1);
    EXPECT_EQ(ended, 3);
    EXPECT_EQ(a->localScale(), Vector3(2, 2, 2));

    // A handle of an ended tween, and a tween of no target, do nothing.
    Tween none = tweens.Move(nullptr, {1, 1, 1}, 1);
    EXPECT_FALSE(none.active());
    none.OnComplete([&] { ++ended; }).Kill(true);
    EXPECT_EQ(ended, 3);
}

TEST_F(TweenTest, TimeScaleZeroHoldsEveryTween) {
    auto* a = Node("A");
    int done = 0;
    tweens.Move(a, {1, 0, 0}, 1).SetEase(Ease::Linear).OnComplete([&] { ++done; });
    tweens.Scale(a, {3, 3, 3}, 0).OnComplete([&] { ++done; });
    engine.time().timeScale = 0;
    Steps(8);
    EXPECT_EQ(a->position(), Vector3(0, 0, 0));
    EXPECT_EQ(done, 0);
    engine.time().timeScale = 1;
    Steps(2);
    EXPECT_EQ(a->position(), Vector3(0.5f, 0, 0));
    EXPECT_EQ(done, 1);
    Steps(2);
    EXPECT_EQ(done, 2);
}

TEST_F(TweenTest, KillEndsATargetsTweensWithOrWithoutCompleting) {
    auto* a = Node("A");
    auto* b = Node("B");
    std::vector<std::string> ran;
    tweens.Move(a, {1, 2, 3}, 1).OnComplete([&] { ran.push_back("a move"); });
    tweens.Scale(a, {2, 2, 2}, 1).OnComplete([&] { ran.push_back("a scale"); });
    tweens.Move(b, {1, 2, 3}, 1).OnComplete([&] { ran.push_back("b move"); });
    tweens.Scale(b, {2, 2, 2}, 1).OnComplete([&] { ran.push_back("b scale"); });
    Steps(2);
    const Vector3 midway = a->position();

    EXPECT_EQ(tweens.Kill(a), 2);
    EXPECT_EQ(tweens.Kill(b, true), 2);
    EXPECT_EQ(tweens.Kill(b, true), 0);  // nothing left to kill
    EXPECT_EQ(ran, (std::vector<std::string>{"b move", "b scale"}));
    EXPECT_EQ(b->position(), Vector3(1, 2, 3));
    EXPECT_EQ(b->localScale(), Vector3(2, 2, 2));
    Steps(4);
    EXPECT_EQ(a->position(), midway);  // stays where the kill left it
    EXPECT_EQ(ran.size(), 2u);
    EXPECT_EQ(tweens.activeCount(), 0u);
}

TEST_F(TweenTest, CallbacksMayStartKillAndCompleteTweens) {
    auto* a = Node("A");
    auto* b = Node("B");
    auto* c = Node("C");
    std::vector<std::string> ran;
    Tween cTween = tweens.Move(c, {9, 0, 0}, 4).OnComplete([&] { ran.push_back("c"); });
    tweens.Move(b, {5, 0, 0}, 4).OnComplete([&] { ran.push_back("b"); });
    tweens.Move(a, {1, 0, 0}, 1).OnComplete([&] {
        ran.push_back("a");
        tweens.Kill(b->transform());  // b stops where it is, without its callback
        cTween.Complete();            // c jumps to its end and runs its callback now
        tweens.Kill(a->transform());  // its own target: already ended, nothing to do
        tweens.Move(a, {0, 0, 0}, 1).SetEase(Ease::Linear).OnComplete([&] { ran.push_back("a back"); });
    });
    Steps(3);
    const Vector3 bStopped = b->position();
    Steps(1);
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(a->position(), Vector3(1, 0, 0));  // the new tween first moves at the next step
    EXPECT_EQ(c->position(), Vector3(9, 0, 0));
    EXPECT_NE(b->position(), bStopped);  // b moved during the step, before a's callback killed it
    const Vector3 bKilled = b->position();
    Steps(2);
    EXPECT_EQ(a->position(), Vector3(0.5f, 0, 0));
    EXPECT_EQ(b->position(), bKilled);
    Steps(2);
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "c", "a back"}));

    // A callback that kills its own target's other tweens while they are being completed.
    int completed = 0;
    tweens.Scale(a, {2, 2, 2}, 1).OnComplete([&] {
        ++completed;
        tweens.Kill(a, true);
    });
    tweens.Scale(a, {3, 3, 3}, 1).OnComplete([&] { ++completed; });
    // The first completion's callback completes the second, so this call itself ends only the first.
    EXPECT_EQ(tweens.Kill(a, true), 1);
    EXPECT_EQ(completed, 2);
    EXPECT_EQ(a->localScale(), Vector3(3, 3, 3));
}

// What the node guard of the game relies on: an object marked for destruction keeps its tweens until its
// OnDestroy, which can still complete them.
struct CompleteTweensOnDestroy : Behaviour {
    void OnDestroy() override { TweenManager::Current()->Kill(transform(), true); }
};

TEST_F(TweenTest, ADestroyedTargetEndsItsTweensUntouchedAndSilently) {
    auto* imageGo = GameObject::Create("Image");
    auto* image = imageGo->AddComponent<Image>();
    auto material = std::make_shared<Material>("Unlit/Color");
    int callbacks = 0;
    tweens.FadeImage(image, 0, 1).OnComplete([&] { ++callbacks; });
    tweens.FadeMaterial(material.get(), 0, 1).OnComplete([&] { ++callbacks; });
    Steps(1);
    engine.Destroy(imageGo);
    material.reset();
    Steps(1);  // the image goes at the end of this frame
    Steps(4);
    EXPECT_EQ(callbacks, 0);
    EXPECT_EQ(tweens.activeCount(), 0u);

    auto* guarded = Node("Guarded");
    guarded->gameObject()->AddComponent<CompleteTweensOnDestroy>();
    tweens.Scale(guarded, {5, 5, 5}, 1).OnComplete([&] {
        ++callbacks;
        EXPECT_EQ(guarded->localScale(), Vector3(5, 5, 5));
    });
    Steps(1);
    engine.Destroy(guarded->gameObject());
    EXPECT_EQ(callbacks, 0);
    Steps(1);  // still tweened during this frame, then completed by OnDestroy at its end
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(tweens.activeCount(), 0u);
}

}  // namespace
}  // namespace engine
