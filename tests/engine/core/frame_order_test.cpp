#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "recorder.h"

using namespace engine;
using enginetest::Journal;
using enginetest::Recorder;

namespace {

// Notes the subsystem hooks and the timed sequences in the same journal as the behaviours.
class HookRecorder : public Subsystem {
public:
    void Poll() override { Journal().push_back("poll"); }
    void PhysicsStep(float dt) override {
        Journal().push_back("physics " + std::to_string(static_cast<int>(dt * 1000)));
    }
    void AfterUpdate(float dt) override {
        Journal().push_back("after " + std::to_string(static_cast<int>(dt * 1000)));
    }
    void Render() override { Journal().push_back("render"); }
    void EndFrame() override { Journal().push_back("end"); }
};

Co Sequencer(Recorder* r) {
    for (;;) {
        co_await NextPhysicsStep{};
        r->Note("co.physics");
        co_await NextFrame{};
        r->Note("co.frame");
    }
}

}  // namespace

TEST(FrameOrder, MomentsRunInTheDocumentedOrder) {
    Journal().clear();
    Engine e;
    HookRecorder hooks;
    e.AddSubsystem(&hooks);
    GameObject* go = GameObject::Create("a");
    Recorder* a = go->AddComponent<Recorder>("a");
    GameObject::Create("b")->AddComponent<Recorder>("b");
    EXPECT_EQ(Journal(), (std::vector<std::string>{"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable"}));
    Journal().clear();
    a->StartCoroutine(Sequencer(a));

    // 0.03 s with a 0.02 s step: one physics step in the first frame, then 0.01 s carried over so the
    // second frame of 0.03 s holds two steps.
    e.Step(0.03f);
    // Nothing has started when the first step runs, so no FixedUpdate yet.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"poll", "physics 20", "a.co.physics", "a.Start", "b.Start",
                                                   "a.Update", "b.Update", "after 30", "a.LateUpdate",
                                                   "b.LateUpdate", "render", "end"}));
    Journal().clear();
    e.Step(0.03f);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"poll", "a.FixedUpdate", "b.FixedUpdate", "physics 20",
                                                   "a.FixedUpdate", "b.FixedUpdate", "physics 20", "a.Update",
                                                   "b.Update", "a.co.frame", "after 30", "a.LateUpdate",
                                                   "b.LateUpdate", "render", "end"}));
    Journal().clear();
    e.SetPaused(true);
    e.SetPaused(false);
    e.Quit();
    e.Quit();
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"a.Pause", "b.Pause", "a.Resume", "b.Resume", "a.Quit", "b.Quit"}));
    e.RemoveSubsystem(&hooks);
}

TEST(FrameOrder, PhysicsStepsAreCappedAndZeroStepRunsNone) {
    Engine e;
    struct Count : Behaviour {
        int fixed = 0;
        void FixedUpdate() override { ++fixed; }
    };
    auto* c = GameObject::Create("c")->AddComponent<Count>();
    e.time().maxPhysicsStepsPerFrame = 3;
    e.Step(0.0f);  // starts it
    e.Step(1.0f);  // 50 steps due; the cap runs 3 and drops the rest
    EXPECT_EQ(c->fixed, 3);
    e.Step(0.02f);
    EXPECT_EQ(c->fixed, 4);
    e.time().fixedDeltaTime = 0;
    e.Step(0.5f);
    EXPECT_EQ(c->fixed, 4);
}

TEST(FrameOrder, ExceptionInAMomentIsLoggedAndTheNextCallRuns) {
    Journal().clear();
    Engine e;
    struct Thrower : Behaviour {
        void Update() override { throw std::runtime_error("boom in update"); }
    };
    GameObject::Create("bad")->AddComponent<Thrower>();
    GameObject::Create("good")->AddComponent<Recorder>("good");
    log::Capture cap;
    e.Step(0.016f);
    e.Step(0.016f);
    EXPECT_EQ(cap.Count("std::runtime_error: boom in update"), 2u);
    EXPECT_TRUE(cap.Contains(log::Level::Error, "Update on 'bad'"));
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "good.Update"), 2);
}

TEST(FrameOrder, ComponentAddedDuringUpdateStartsNextFrame) {
    Journal().clear();
    Engine e;
    struct Spawner : Behaviour {
        bool done = false;
        void Update() override {
            if (!done) gameObject()->AddComponent<Recorder>("late");
            done = true;
        }
    };
    GameObject::Create("s")->AddComponent<Spawner>();
    e.Step(0.01f);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"late.Awake", "late.OnEnable"}));
    Journal().clear();
    e.Step(0.01f);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"late.Start", "late.Update", "late.LateUpdate"}));
}

TEST(FrameOrder, InactiveObjectsWaitForActivation) {
    Journal().clear();
    Engine e;
    GameObject* go = GameObject::Create("x");
    go->SetActive(false);
    go->AddComponent<Recorder>("x");
    e.Step(0.01f);
    EXPECT_TRUE(Journal().empty());
    go->SetActive(true);
    e.Step(0.01f);
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"x.Awake", "x.OnEnable", "x.Start", "x.Update", "x.LateUpdate"}));
    Journal().clear();
    go->SetActive(false);
    e.Step(0.01f);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"x.OnDisable"}));
}

TEST(FrameOrder, ClockAndSmoothedFrameTime) {
    Engine e;
    e.time().timeScale = 0.5f;
    e.Step(0.1f);
    EXPECT_FLOAT_EQ(e.time().deltaTime, 0.05f);
    EXPECT_FLOAT_EQ(e.time().unscaledDeltaTime, 0.1f);
    EXPECT_FLOAT_EQ(e.time().smoothDeltaTime, 0.05f);
    e.Step(0.1f);
    EXPECT_FLOAT_EQ(e.time().smoothDeltaTime, 0.05f);  // steady rate: exactly the frame time
    e.Step(0.3f);                                      // a slow frame reads above the smoothed value
    EXPECT_GT(e.time().deltaTime, e.time().smoothDeltaTime);
    EXPECT_EQ(e.time().frameCount, 3u);
    EXPECT_NEAR(e.time().time, 0.25, 1e-6);
    EXPECT_NEAR(e.time().unscaledTime, 0.5, 1e-6);
}

// Activation changes made by one behaviour's Update reach the rest of the frame at once: a pass calls
// a behaviour when it is awake, enabled, active in the hierarchy, not marked and (but for Start)
// started at the moment its turn comes. The actor runs `change` in its Update of the second frame;
// the journal holds what "x" (on a child of "parent") received in that frame and the next.
TEST(FrameOrder, ActivationChangesDuringUpdateApplyToTheRestOfTheFrame) {
    struct Actor : Behaviour {
        std::function<void()> change;
        int frame = 0;
        void Update() override {
            if (++frame == 2 && change) change();
        }
    };
    // How x begins: running, disabled as soon as it is added, disabled after the first frame, or on a
    // child of an inactive parent.
    enum Start { Running, DisabledAtAdd, DisabledLater, ParentInactive };
    struct Case {
        const char* what;
        bool actorFirst;  // the actor's turn comes before x's
        Start start;
        std::function<void(Recorder* x, GameObject* parent)> change;
        std::vector<std::string> second, third;
    };
    auto disable = [](Recorder* x, GameObject*) { x->SetEnabled(false); };
    auto enable = [](Recorder* x, GameObject*) { x->SetEnabled(true); };
    auto deactivateParent = [](Recorder*, GameObject* p) { p->SetActive(false); };
    auto activateParent = [](Recorder*, GameObject* p) { p->SetActive(true); };
    auto destroy = [](Recorder* x, GameObject*) { Destroy(x->gameObject()); };
    auto moveUnderInactive = [](Recorder* x, GameObject*) {
        GameObject* shelf = GameObject::Create("shelf");
        shelf->SetActive(false);
        x->transform()->SetParent(shelf->transform());
    };
    using Notes = std::vector<std::string>;
    const Notes none, runs = {"x.Update", "x.LateUpdate"}, starts = {"x.Start", "x.Update", "x.LateUpdate"};
    const Notes enabledAndRuns = {"x.OnEnable", "x.Update", "x.LateUpdate"},
                awakeAndEnabled = {"x.Awake", "x.OnEnable"};
    const std::vector<Case> cases = {
        {"disabled before its turn", true, Running, disable, {"x.OnDisable"}, none},
        {"disabled after its turn", false, Running, disable, {"x.Update", "x.OnDisable"}, none},
        {"parent deactivated", true, Running, deactivateParent, {"x.OnDisable"}, none},
        {"moved under an inactive object", true, Running, moveUnderInactive, {"x.OnDisable"}, none},
        {"destroyed", true, Running, destroy, {"x.OnDisable", "x.OnDestroy"}, none},
        {"re-enabled before its turn", true, DisabledLater, enable, enabledAndRuns, runs},
        {"re-enabled after its turn", false, DisabledLater, enable, {"x.OnEnable", "x.LateUpdate"}, runs},
        {"enabled before it ever started", true, DisabledAtAdd, enable, {"x.OnEnable"}, starts},
        {"parent activated before x woke", true, ParentInactive, activateParent, awakeAndEnabled, starts},
    };
    for (const Case& c : cases) {
        Engine e;
        e.time().fixedDeltaTime = 0;
        GameObject* parent = GameObject::Create("parent");
        GameObject* xo = GameObject::Create("x");
        xo->transform()->SetParent(parent->transform());
        Actor* actor = c.actorFirst ? GameObject::Create("actor")->AddComponent<Actor>() : nullptr;
        if (c.start == ParentInactive) parent->SetActive(false);
        Recorder* x = xo->AddComponent<Recorder>("x");
        if (c.start == DisabledAtAdd) x->SetEnabled(false);
        if (!actor) actor = GameObject::Create("actor")->AddComponent<Actor>();
        actor->change = [&] { c.change(x, parent); };
        e.Step(0.01f);
        if (c.start == DisabledLater) x->SetEnabled(false);
        Journal().clear();
        e.Step(0.01f);
        EXPECT_EQ(Journal(), c.second) << c.what;
        Journal().clear();
        e.Step(0.01f);
        EXPECT_EQ(Journal(), c.third) << c.what;
    }
}
