/*
 * Checks the lifetime of objects, components and scenes, then lookups, layers and the random
 * generator. Destroy only marks its target; the freeing comes at the end of Step, after which Ref
 * handles read null, so the tests look both before and after a step. Recorder components note
 * their callbacks in one Journal shared between tests, which is why a test that reads it clears it
 * first. Tests that create objects make their Engine before them.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/engine.h"
#include "recorder.h"

using namespace engine;
using enginetest::Journal;
using enginetest::Recorder;

namespace {
struct Plain : Component {};
struct Other : Behaviour {};

// A guard that, as its object goes, adds a behaviour and a child object to it (as a helper that tweens
// or waits on the dying object would).
struct LateAdder : Behaviour {
    // Both additions come while this object is already being torn down, so the teardown has to
    // take in what was added after it began.
    void OnDestroy() override {
        gameObject()->AddComponent<Recorder>("late");
        GameObject* child = GameObject::Create("late child");
        child->transform()->SetParent(transform());
        child->AddComponent<Recorder>("late child");
    }
};
}  // namespace

TEST(Objects, HandlesReadNullOnceTheObjectIsDestroyedAtFrameEnd) {
    Engine e;
    GameObject* parent = GameObject::Create("parent");
    GameObject* child = GameObject::Create("child");
    child->transform()->SetParent(parent->transform());
    Ref<GameObject> rp(parent), rc(child);
    Ref<Plain> comp(child->AddComponent<Plain>());
    Ref<Component> base = comp;  // converts to a base handle

    Destroy(parent);
    EXPECT_TRUE(rp && rc && comp);  // still there until the end of the frame
    // Only the parent was passed to Destroy; the mark reaches its children at once, while the
    // freeing waits for the step.
    EXPECT_TRUE(rc->IsMarkedForDestroy());
    e.Step(0.01f);
    EXPECT_FALSE(rp);
    EXPECT_FALSE(rc);
    EXPECT_FALSE(comp);
    EXPECT_EQ(base.Get(), nullptr);
    EXPECT_EQ(GameObject::Find("child"), nullptr);
}

TEST(Objects, DestroyingAComponentKeepsTheObjectAndRunsOnDestroyOnce) {
    Journal().clear();
    Engine e;
    GameObject* go = GameObject::Create("go");
    Recorder* r = go->AddComponent<Recorder>("r");
    Ref<Recorder> ref(r);
    e.Step(0.01f);
    Journal().clear();
    Destroy(r);
    // A second call on a marked component adds nothing: the journal below holds one OnDisable and
    // one OnDestroy.
    Destroy(r);
    e.Step(0.01f);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"r.OnDisable", "r.OnDestroy"}));
    EXPECT_FALSE(ref);
    EXPECT_EQ(go->GetComponent<Recorder>(), nullptr);
    EXPECT_NE(GameObject::Find("go"), nullptr);
}

TEST(Objects, WhatAnOnDestroyAddsToTheDyingObjectGoesDownWithIt) {
    Journal().clear();
    Engine e;
    GameObject* go = GameObject::Create("go");
    go->AddComponent<LateAdder>();
    e.Step(0.01f);
    Destroy(go);
    e.Step(0.01f);
    // Neither late behaviour stays listed once freed: a later frame would call into freed memory (the
    // sanitizer build sees it). One that was awoken has its OnDestroy, like any other.
    auto count = [](const char* what) { return std::count(Journal().begin(), Journal().end(), what); };
    // Whether a late behaviour wakes at all is left open: counts of 0 and 0 pass as well as 1 and
    // 1, but an Awake without its OnDestroy fails.
    EXPECT_EQ(count("late.OnDestroy"), count("late.Awake"));
    EXPECT_EQ(count("late child.OnDestroy"), count("late child.Awake"));
    EXPECT_EQ(GameObject::Find("go"), nullptr);
    EXPECT_EQ(GameObject::Find("late child"), nullptr);
    Journal().clear();
    e.Step(0.01f);
    e.Step(0.01f);
    EXPECT_TRUE(Journal().empty());
}

TEST(Objects, AnObjectFreedByItsOwnerAfterDestroyIsSkippedAtFrameEnd) {
    Engine e;
    // This component is on no GameObject. The unique_ptr owns it, and Destroy is given only the
    // raw pointer.
    auto owned = std::make_unique<Plain>();
    Destroy(owned.get());
    owned.reset();  // the owner frees it before the frame ends
    e.Step(0.01f);  // nothing left to destroy, and nothing read through a freed pointer
    SUCCEED();
}

TEST(Objects, ActivationReachesTheWholeSubtreeBeforeAnyAwakeRuns) {
    Engine e;
    struct Probe : Behaviour {
        bool childActiveAtAwake = false;
        void Awake() override {
            childActiveAtAwake = transform()->GetChild(0)->gameObject()->activeInHierarchy();
        }
    };
    GameObject* parent = GameObject::Create("parent");
    parent->SetActive(false);
    GameObject* child = GameObject::Create("child");
    child->transform()->SetParent(parent->transform());
    auto* probe = parent->AddComponent<Probe>();
    // The parent was inactive when the probe was added, so Awake runs inside this call and no step
    // is needed before the check. The child has to be attached by now, since Awake reads
    // GetChild(0).
    parent->SetActive(true);
    EXPECT_TRUE(probe->childActiveAtAwake);
}

TEST(Objects, GetOrAddAndLookupsByType) {
    Engine e;
    GameObject* go = GameObject::Create("go");
    Plain* p = go->GetOrAddComponent<Plain>();
    EXPECT_EQ(go->GetOrAddComponent<Plain>(), p);
    EXPECT_EQ(go->GetComponents<Plain>().size(), 1u);
    GameObject* kid = GameObject::Create("kid");
    kid->transform()->SetParent(go->transform());
    Other* o = kid->AddComponent<Other>();
    EXPECT_EQ(go->GetComponentInChildren<Other>(), o);
    EXPECT_EQ(kid->GetComponentInParent<Plain>(), p);
    kid->SetActive(false);
    // Components on an inactive object are passed over unless the call asks for them with true.
    EXPECT_EQ(go->GetComponentInChildren<Other>(), nullptr);
    EXPECT_EQ(go->GetComponentInChildren<Other>(true), o);
    EXPECT_EQ(go->transform()->Find("kid"), kid->transform());
    // Layer n is bit n of a 32-bit mask, so 31 is the last usable number and 32 is refused.
    EXPECT_THROW(go->SetLayer(32), std::out_of_range);
}

TEST(Objects, SingleSceneLoadKeepsOnlyObjectsMarkedToSurvive) {
    Journal().clear();
    Engine e;
    GameObject* keep = GameObject::Create("keep");
    GameObject* keptChild = GameObject::Create("keptChild");
    keptChild->transform()->SetParent(keep->transform());
    GameObject* lose = GameObject::Create("lose");
    lose->AddComponent<Recorder>("lose");
    e.DontDestroyOnLoad(keptChild);  // takes its root along
    Ref<GameObject> rk(keep), rl(lose);

    Scene* s = e.LoadScene("level", LoadSceneMode::Single, [](Scene& scene) {
        scene.CreateGameObject("fresh")->AddComponent<Recorder>("fresh");
        // Awake is held back until the whole scene is in place.
        EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "fresh.Awake"), 0);
    });
    // Awake runs after the callback has returned but still inside LoadScene: the count is 0 in the
    // callback and 1 here, with no step between.
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "fresh.Awake"), 1);
    EXPECT_EQ(e.activeScene(), s);
    // The handles are checked after a step because destruction is completed at the end of a frame.
    e.Step(0.01f);
    EXPECT_TRUE(rk);
    EXPECT_FALSE(rl);
    EXPECT_EQ(keep->scene(), e.persistentScene());
    EXPECT_NE(GameObject::Find("keptChild"), nullptr);
    EXPECT_NE(std::find(Journal().begin(), Journal().end(), "lose.OnDestroy"), Journal().end());

    // An additive load removes nothing and leaves the active scene as it was, so "fresh" and "hud"
    // exist side by side.
    e.LoadScene("overlay", LoadSceneMode::Additive, [](Scene& scene) { scene.CreateGameObject("hud"); });
    e.Step(0.01f);
    EXPECT_NE(GameObject::Find("fresh"), nullptr);
    EXPECT_NE(GameObject::Find("hud"), nullptr);
    EXPECT_EQ(e.activeScene(), s);
}

TEST(Objects, LayersHaveTheBuiltInNumbers) {
    Engine e;
    EXPECT_EQ(e.layers().NameToLayer("Default"), 0);
    EXPECT_EQ(e.layers().NameToLayer("Ignore Raycast"), 2);
    EXPECT_EQ(e.layers().NameToLayer("nope"), -1);
    e.layers().Define(8, "Level");
    // A name that is not defined adds no bit, even though NameToLayer gives -1 for it: the mask is
    // 1 + 256 = 257.
    EXPECT_EQ(e.layers().GetMask({"Default", "Level", "nope"}), (1u << 0) | (1u << 8));
}

TEST(Objects, RandomIsSeedableAndStaysInRange) {
    // Equal seeds give equal sequences only if both generators make the same draws in the same
    // order. Each draw from a is therefore repeated on b; leaving one out would shift b, and the
    // float comparison would fail on the next pass.
    Random a(7), b(7);
    for (int i = 0; i < 200; ++i) {
        float x = a.Range(-2.0f, 3.0f);
        EXPECT_EQ(x, b.Range(-2.0f, 3.0f));
        EXPECT_GE(x, -2.0f);
        EXPECT_LE(x, 3.0f);
        // The integer range leaves out its upper end, so n is 0 to 3, while the float check above
        // allows both ends.
        int n = a.Range(0, 4);
        b.Range(0, 4);
        EXPECT_TRUE(n >= 0 && n < 4);
        EXPECT_LE(glm::length(a.InsideUnitSphere()), 1.0f);
        b.InsideUnitSphere();
        EXPECT_LE(glm::length(a.InsideUnitCircle()), 1.0f);
        b.InsideUnitCircle();
        EXPECT_NEAR(glm::length(a.RotationUniform()), 1.0f, 1e-5f);
        b.RotationUniform();
    }
    // An empty integer range gives back its lower bound.
    EXPECT_EQ(a.Range(5, 5), 5);
}
