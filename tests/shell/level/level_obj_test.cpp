// The level object's state machine on a real physics world: growth, the play area and respawn, flights
// into slots, moves, the shuffle, wandering figures and the highlight.
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "tests/shell/level/level_rig.h"

namespace leveltest {
namespace {

using engine::Quaternion;

bool Finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

class LevelObjTest : public LevelTest {
protected:
    void SetUp() override { Generator(); }

    // A level object whose body follows its transform, so that only the state machine moves it.
    GameObject* Still(const std::string& name, const Vector3& at) {
        GameObject* go = Piece(name, at);
        go->GetComponent<engine::Rigidbody>()->SetIsKinematic(true);
        return go;
    }
    static float Scale(const GameObject* go) { return go->transform()->localScale().x; }
    static Vector3 At(const GameObject* go) { return go->transform()->position(); }
};

TEST_F(LevelObjTest, NewObjectWaitsForInitAndGrowsInOverTime) {
    GameObject* early = Still("Early", Vector3(-2, 1, 0));
    GameObject* late = Still("Late", Vector3(2, 1, 0));
    Steps(1);  // both start; from now on each frame is one step of their clocks

    Obj(early)->Init();
    EXPECT_FLOAT_EQ(Scale(early), LevelObj::InitSize);
    Steps(25);
    EXPECT_EQ(Obj(late)->State(), State::None);
    EXPECT_FLOAT_EQ(Scale(late), 1);  // nothing happens before Init, while the clock runs
    EXPECT_NEAR(Scale(early), 0.2f + 0.8f * 0.5f, 1e-4f);

    // Init half a second late grows from where the clock stands.
    Obj(late)->Init();
    EXPECT_FLOAT_EQ(Scale(late), 0.2f);
    Steps(1);
    EXPECT_NEAR(Scale(late), 0.2f + 0.8f * 0.52f, 1e-4f);

    Steps(23);
    EXPECT_EQ(Obj(early)->State(), State::Init);
    EXPECT_NEAR(Scale(early), 0.2f + 0.8f * 0.98f, 1e-4f);
    Steps(2);
    EXPECT_EQ(Obj(early)->State(), State::WaitSelect);
    EXPECT_FLOAT_EQ(Scale(early), 1);

    // The growth follows the shared duration.
    LevelObj::time = 2;
    Obj(early)->Init();
    Steps(1);
    EXPECT_EQ(Obj(early)->State(), State::Init);
    EXPECT_NEAR(Scale(early), 0.2f + 0.8f * (1.04f / 2), 1e-4f);
}

TEST_F(LevelObjTest, WaitingObjectOutsideThePlayAreaIsPutBackNearTheAnchor) {
    struct Case {
        const char* what;
        bool emptyArea;
    };
    for (const Case c : {Case{"outside the volumes", false}, Case{"no volumes at all", true}}) {
        SCOPED_TRACE(c.what);
        GameObject* go = Still(std::string("Stray ") + c.what, Vector3(0, 1, 0));
        Steps(1);
        Grow(go);
        ASSERT_EQ(Obj(go)->State(), State::WaitSelect);
        const auto volumes = gen->CheckBox;
        if (c.emptyArea) gen->CheckBox.clear();
        go->transform()->SetPosition(Vector3(30, 1.5f, -4));

        engine::log::Capture log;
        Steps(1);
        const auto lines = log.Lines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].level, engine::log::Level::Warning);
        EXPECT_EQ(lines[0].text, go->Name());
        EXPECT_EQ(lines[1].level, engine::log::Level::Warning);
        EXPECT_EQ(lines[1].text, "(30.00, 1.50, -4.00)");
        EXPECT_LE(glm::distance(At(go), Vector3(0, 1, 0)), 1.0f);
        EXPECT_EQ(Obj(go)->State(), State::Init);
        EXPECT_FLOAT_EQ(Scale(go), LevelObj::InitSize);                     // shown small for one step
        EXPECT_TRUE(go->GetComponent<engine::Rigidbody>()->isKinematic());  // settings left alone

        // The clock is long past the growth: full size and waiting again in the next step, where the
        // check runs at once; with no volumes it fails again, and so in every waiting step.
        log.Clear();
        Steps(1);
        EXPECT_FLOAT_EQ(Scale(go), c.emptyArea ? LevelObj::InitSize : 1.0f);
        EXPECT_EQ(Obj(go)->State(), c.emptyArea ? State::Init : State::WaitSelect);
        EXPECT_EQ(log.Lines().size(), c.emptyArea ? 2u : 0u);

        gen->CheckBox = volumes;
        engine.Destroy(go);
        Steps(2);
    }
}

TEST_F(LevelObjTest, SlotScaleComesFromTheMeasuredFootprint) {
    enum class Source { Filter, Skinned, None };
    struct Case {
        Vector3 meshSize;
        Source source;
        float footprint, scale;
    };
    const Case cases[] = {
        {{1.5f, 0.2f, 0.7f}, Source::Filter, 1.5f, 0.3f},
        {{0.3f, 2.0f, 0.5f}, Source::Filter, 0.5f, 0.6f},   // 0.45 / 0.5 is above maxScale
        {{0.4f, 1.2f, 1.5f}, Source::Skinned, 1.5f, 0.3f},  // per-axis largest of two skinned parts
        {{0, 0, 0}, Source::None, 0, 0.6f},                 // nothing to measure: maxScale
    };
    auto meshOf = [](const Vector3& size) {
        auto mesh = std::make_shared<engine::Mesh>();
        mesh->SetVertices({-size * 0.5f, size * 0.5f});
        mesh->RecalculateBounds();
        return mesh;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.footprint);
        GameObject* go = scene->CreateGameObject("Measured");
        go->transform()->SetPosition(Vector3(0, 3, 0));
        if (c.source == Source::Filter) go->AddComponent<engine::MeshFilter>()->sharedMesh = meshOf(c.meshSize);
        if (c.source == Source::Skinned) {
            const Vector3 parts[] = {{c.meshSize.x, 0.1f, 0}, {0.1f, c.meshSize.y, c.meshSize.z}};
            for (const Vector3& part : parts) {
                GameObject* child = scene->CreateGameObject("Part");
                child->transform()->SetParent(go->transform(), false);
                child->AddComponent<engine::SkinnedMeshRenderer>()->sharedMesh = meshOf(part);
            }
        }
        go->AddComponent<engine::Rigidbody>()->SetIsKinematic(true);
        auto* obj = go->AddComponent<LevelObj>();
        EXPECT_EQ(obj->boundSize, c.meshSize);
        EXPECT_FLOAT_EQ(obj->size, c.footprint);
        EXPECT_FLOAT_EQ(obj->SlotScale(), c.scale);

        go->transform()->SetEulerAngles(Vector3(30, 60, 10));
        obj->FlyToPos(Vector3(2, 0.5f, 1));
        Steps(20);
        EXPECT_EQ(obj->State(), State::Select);
        EXPECT_FLOAT_EQ(Scale(go), c.scale);
        EXPECT_LT(glm::distance(At(go), Vector3(2, 0.5f, 1)), 1e-6f);
        engine.Destroy(go);
    }
}

TEST_F(LevelObjTest, FlightRisesTurnsAndShrinksThenDropsIntoTheSlot) {
    GameObject* go = Still("Flyer", Vector3(0, 0, 0));
    go->transform()->SetEulerAngles(Vector3(80, 200, 30));
    Steps(1);
    LevelObj* obj = Obj(go);
    const float m = obj->SlotScale();  // the unit cube: 0.45
    obj->FlyToPos(Vector3(3, 1, 0));   // d = 1 - 0 + 2 = 3: the rise ends a third of the way back
    const Vector3 top(2, 2, 0);

    Steps(5);  // halfway through the 0.2 s of the rise
    EXPECT_EQ(obj->State(), State::FlyToPos1);
    EXPECT_NEAR(glm::distance(At(go), top * 0.5f), 0, 1e-4f);
    EXPECT_NEAR(Scale(go), 1 + (m - 1) * 0.5f, 1e-4f);

    Steps(4);
    EXPECT_EQ(obj->State(), State::FlyToPos1);
    Steps(2);  // the rise is over: exactly at its end, upright, at the slot scale
    ASSERT_EQ(obj->State(), State::FlyToPos2);
    EXPECT_NEAR(glm::distance(At(go), top), 0, 1e-5f);
    EXPECT_EQ(go->transform()->rotation(), Quaternion(1, 0, 0, 0));
    EXPECT_FLOAT_EQ(Scale(go), m);

    Steps(4);
    EXPECT_EQ(obj->State(), State::FlyToPos2);
    Steps(2);
    EXPECT_EQ(obj->State(), State::Select);
    EXPECT_EQ(At(go), Vector3(3, 1, 0));
}

TEST_F(LevelObjTest, FlightToASlotExactlyTwoBelowRisesStraightAboveTheSlot) {
    // d = target.y - start.y + 2 = 0: the rise would be drawn back by 1/0 of the distance.
    GameObject* go = Still("Faller", Vector3(-1, 2, 4));
    Steps(1);
    Obj(go)->FlyToPos(Vector3(3, 0, 1));
    for (int i = 0; i < 20; ++i) {
        Steps(1);
        ASSERT_TRUE(Finite(At(go))) << "step " << i;
        if (i == 10) {
            ASSERT_EQ(Obj(go)->State(), State::FlyToPos2);
            EXPECT_EQ(At(go), Vector3(3, 1, 1));
        }
    }
    EXPECT_EQ(Obj(go)->State(), State::Select);
    EXPECT_EQ(At(go), Vector3(3, 0, 1));
}

TEST_F(LevelObjTest, SelectDuringTheRiseStopsUprightAtTheSlotScale) {
    GameObject* go = Still("Caught", Vector3(0, 0, 0));
    go->transform()->SetEulerAngles(Vector3(40, 0, 0));
    Steps(1);
    Obj(go)->FlyToPos(Vector3(4, 2, 0));
    Steps(3);
    const Vector3 where = At(go);
    Obj(go)->Select();
    EXPECT_EQ(Obj(go)->State(), State::Select);
    EXPECT_FLOAT_EQ(Scale(go), Obj(go)->SlotScale());
    EXPECT_EQ(go->transform()->rotation(), Quaternion(1, 0, 0, 0));
    Steps(20);
    EXPECT_EQ(At(go), where);
}

TEST_F(LevelObjTest, MovesShareOneDurationThatTheLatestCallSets) {
    GameObject* a = Still("A", Vector3(0, 0, 0));
    GameObject* b = Still("B", Vector3(0, 0, 5));
    Steps(1);
    Obj(a)->MoveToPos(Vector3(1, 0, 0), 0.3f);
    Steps(5);  // a at 0.1 s of a 0.3 s move
    EXPECT_NEAR(At(a).x, 0.1f / 0.3f, 1e-4f);

    Obj(b)->MoveToPos(Vector3(2, 0, 5), 1);
    EXPECT_FLOAT_EQ(LevelObj::moveToPosTime, 1);
    Steps(1);  // from now on both go at the pace of a 1 s move
    EXPECT_NEAR(At(a).x, 0.12f, 1e-4f);
    EXPECT_NEAR(At(b).x, 2 * 0.02f, 1e-4f);

    Steps(42);  // a's clock at 0.96 s: still moving, though its own 0.3 s are long over
    EXPECT_EQ(Obj(a)->State(), State::MoveToPos);
    EXPECT_NEAR(At(a).x, 0.96f, 1e-4f);
    Steps(3);
    EXPECT_EQ(Obj(a)->State(), State::Select);
    EXPECT_EQ(At(a), Vector3(1, 0, 0));
    EXPECT_EQ(Obj(b)->State(), State::MoveToPos);
    Steps(6);
    EXPECT_EQ(Obj(b)->State(), State::Select);
    EXPECT_EQ(At(b), Vector3(2, 0, 5));
}

TEST_F(LevelObjTest, ShuffleOrbitsPullsInAndSettlesOnlyWaitingObjects) {
    Floor();
    GameObject* go = Piece("Shuffled", Vector3(2, 0.5f, 0));
    GameObject* slotted = Still("Slotted", Vector3(-3, 4, 0));
    Steps(1);
    Grow(go);
    Obj(slotted)->Select();
    Obj(slotted)->DaLuan();
    EXPECT_EQ(Obj(slotted)->State(), State::Select);  // only a waiting object shuffles

    const Vector3 anchor(0, 1, 0);
    const Vector3 p = At(go);
    const float r = glm::length(Vector2(p.x - anchor.x, p.z - anchor.z));
    auto* rb = go->GetComponent<engine::Rigidbody>();
    Obj(go)->DaLuan();
    EXPECT_EQ(Obj(go)->State(), State::DaLuan1);
    EXPECT_TRUE(rb->isKinematic());

    Steps(20);  // 0.4 s of 1: 180 degrees around the vertical through the anchor, at its height
    Vector3 q = At(go);
    EXPECT_NEAR(q.y, anchor.y, 1e-4f);
    EXPECT_NEAR(glm::length(Vector2(q.x, q.z)), r, 1e-3f);
    EXPECT_NEAR(q.x, -p.x, 1e-3f);

    Steps(31);  // past 1 s: 450 degrees done, now pulled in
    ASSERT_EQ(Obj(go)->State(), State::DaLuan2);
    Steps(11);  // past 0.2 s: a fifth of the distance left, then falling under drag
    ASSERT_EQ(Obj(go)->State(), State::DaLuan3);
    q = At(go);
    EXPECT_NEAR(glm::distance(q, anchor), LevelObj::InitSize * r, 0.02f);
    EXPECT_FALSE(rb->isKinematic());
    EXPECT_FLOAT_EQ(rb->drag(), 30);

    Steps(36);
    EXPECT_EQ(Obj(go)->State(), State::WaitSelect);
    EXPECT_FLOAT_EQ(rb->drag(), 0);
}

TEST_F(LevelObjTest, ShuffleOfAnObjectWithoutABodyFailsWithoutChangingIt) {
    GameObject* go = Still("Bodiless", Vector3(0, 1, 0));
    Steps(1);
    Grow(go);
    engine.Destroy(go->GetComponent<engine::Rigidbody>());
    Steps(1);
    EXPECT_THROW(Obj(go)->DaLuan(), std::logic_error);
    EXPECT_EQ(Obj(go)->State(), State::WaitSelect);
}

// Wandering: the walk's target comes from the engine's random source, so a twin of it with the same seed
// tells where a figure will head and lets a test place the figure relative to that point.
class WanderTest : public LevelObjTest {
protected:
    // Turns the figure loose with a pause of `pause` seconds, and returns where its first walk heads.
    Vector3 Loose(GameObject* go, float pause, std::uint32_t seed = 7) {
        LevelObj::idleTime1 = LevelObj::idleTime2 = pause;  // a fixed pause draws no random number
        engine.random().Seed(seed);
        engine::Random twin(seed);
        const Vector3 r = twin.InsideUnitSphere();
        Obj(go)->Idle();
        return Vector3(3 * r.x, 0, 3 * r.z);
    }
};

TEST_F(WanderTest, IdleSwapsBodyAndCollidersForOneBallAndRestartsThePause) {
    GameObject* go = Piece("Figure", Vector3(0, 0.5f, 0));
    GameObject* hat = scene->CreateGameObject("Hat");
    hat->transform()->SetParent(go->transform(), false);
    hat->AddComponent<engine::SphereCollider>();
    Steps(1);
    Loose(go, 0.5f);
    EXPECT_EQ(Obj(go)->State(), State::Idel);
    Steps(1);
    EXPECT_EQ(go->GetComponent<engine::Rigidbody>(), nullptr);
    ASSERT_EQ(go->GetComponentsInChildren<engine::Collider>().size(), 1u);
    auto* ball = go->GetComponent<engine::SphereCollider>();
    ASSERT_NE(ball, nullptr);
    EXPECT_FLOAT_EQ(ball->radius(), 0.75f);

    Steps(19);  // 0.4 s into the pause: Idle again starts it over, with a new ball
    Obj(go)->Idle();
    Steps(1);
    ASSERT_EQ(go->GetComponentsInChildren<engine::Collider>().size(), 1u);
    EXPECT_NE(go->GetComponent<engine::SphereCollider>(), ball);
    Steps(20);
    EXPECT_EQ(Obj(go)->State(), State::Idel);
    Steps(6);
    EXPECT_EQ(Obj(go)->State(), State::Walk);
}

TEST_F(WanderTest, WalkFacesBySignOfItsXAndEndsAWalkOfNoLengthAtOnce) {
    struct Case {
        const char* what;
        Vector3 offset;  // from the walk's target
        Vector3 facing;  // Euler angles on entering the walk
        bool keepsFacing;
    };
    const Vector3 tilted(10, 20, 30);
    const Case cases[] = {
        {"toward negative x", Vector3(10, 0, 0), Vector3(0, 0, 180), false},
        {"toward positive x", Vector3(-10, 0, 0), Vector3(0, 0, 0), false},
        {"straight along z", Vector3(0, 0, 6), tilted, true},
        {"nowhere", Vector3(0, 0, 0), tilted, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* go = scene->CreateGameObject("Walker");
        go->AddComponent<LevelObj>();
        Steps(1);
        engine.random().Seed(11);
        engine::Random twin(11);
        const Vector3 r = twin.InsideUnitSphere();
        const Vector3 target(3 * r.x, 0.5f, 3 * r.z);
        go->transform()->SetPosition(target + c.offset);
        go->transform()->SetEulerAngles(tilted);
        LevelObj::idleTime1 = LevelObj::idleTime2 = 0.03f;  // over within two steps
        Obj(go)->Idle();
        Steps(2);
        ASSERT_EQ(Obj(go)->State(), State::Walk);
        const Quaternion want = engine::Euler(c.facing);
        EXPECT_NEAR(std::abs(glm::dot(go->transform()->rotation(), want)), 1, 1e-5f);
        if (glm::length(c.offset) == 0) {
            // No direction to probe in and no way to go: back to pausing in the next step, in place.
            Steps(1);
            EXPECT_EQ(Obj(go)->State(), State::Idel);
            EXPECT_TRUE(Finite(At(go)));
            EXPECT_EQ(At(go), target);
        }
        engine.Destroy(go);
        Steps(1);
    }
}

TEST_F(WanderTest, WalkStopsWhereTheProbeMeetsSomething) {
    GameObject* go = scene->CreateGameObject("Walker");
    go->AddComponent<LevelObj>();
    Steps(1);
    engine.random().Seed(3);
    engine::Random twin(3);
    const Vector3 r = twin.InsideUnitSphere();
    const Vector3 target(3 * r.x, 0.5f, 3 * r.z);
    go->transform()->SetPosition(target + Vector3(-6, 0, 0));
    // A wall across the way, 3 short of the target.
    GameObject* wall = scene->CreateGameObject("Wall");
    wall->transform()->SetPosition(target + Vector3(-3, 0, 0));
    wall->AddComponent<engine::BoxCollider>()->SetSize(Vector3(0.2f, 4, 4));
    LevelObj::idleTime1 = LevelObj::idleTime2 = 0.03f;
    LevelObj::walkSpeed = 3;
    Obj(go)->Idle();
    Steps(2);
    LevelObj::idleTime1 = LevelObj::idleTime2 = 5;  // the pause after the walk lasts
    ASSERT_EQ(Obj(go)->State(), State::Walk);
    for (int i = 0; i < 100 && Obj(go)->State() == State::Walk; ++i) Steps(1);
    ASSERT_EQ(Obj(go)->State(), State::Idel);
    // Stopped before the ball touches the wall's face, within one probe (a step's walk plus 0.1) of it.
    const float x = At(go).x - target.x, face = -3 - 0.1f, probe = 0.02f * 3 + 0.1f;
    EXPECT_LT(x, face - 0.75f);
    EXPECT_GT(x, face - 0.75f - probe - 0.06f);
}

TEST_F(LevelObjTest, HighlightCopiesMaterialsOnceAndResetRestoresTheExactLists) {
    GameObject* go = Still("Shiny", Vector3(0, 1, 0));
    auto* root = go->GetComponent<engine::MeshRenderer>();
    auto shared = std::make_shared<engine::Material>("Standard");  // also used by another object
    shared->SetColor(engine::Color(0.2f, 0.4f, 0.6f, 1));
    root->SetSharedMaterials({root->sharedMaterial(), shared});
    GameObject* child = scene->CreateGameObject("Part");
    child->transform()->SetParent(go->transform(), false);
    auto* part = child->AddComponent<engine::MeshRenderer>();
    part->SetSharedMaterials({shared});
    const auto rootBefore = root->sharedMaterials();
    const auto partBefore = part->sharedMaterials();

    Obj(go)->ResetMaterial(go);  // before any highlight: nothing to restore
    EXPECT_EQ(root->sharedMaterials(), rootBefore);

    Obj(go)->ChangeMaterial(nullptr);
    const auto lit = root->sharedMaterials();
    ASSERT_EQ(lit.size(), 2u);
    for (const auto& m : lit) {
        EXPECT_EQ(m->shader(), gen->selectShader);
        EXPECT_FLOAT_EQ(m->GetFloat(gen->_OutlineWidth), LevelObj::OutlineWidth);
        EXPECT_EQ(m->GetColor(gen->_OutlineColor), LevelObj::OutlineColor);
        EXPECT_EQ(m->GetColor(gen->_LightColor), LevelObj::LightColor);
        EXPECT_EQ(m->GetColor(gen->_MaskColor), LevelObj::MaskColor);
    }
    EXPECT_EQ(lit[1]->color(), shared->color());  // a copy of the material, with its values
    EXPECT_EQ(shared->shader()->Name(), "Standard");
    EXPECT_EQ(part->sharedMaterials().at(0)->shader(), gen->selectShader);

    Obj(go)->ResetMaterial(go);
    EXPECT_EQ(root->sharedMaterials(), rootBefore);
    EXPECT_EQ(part->sharedMaterials(), partBefore);

    // Later highlights reuse the copies: later tuning does not reach them, nor do they reach renderers
    // added since.
    LevelObj::OutlineWidth = 0.5f;
    GameObject* late = scene->CreateGameObject("Late");
    late->transform()->SetParent(go->transform(), false);
    auto* added = late->AddComponent<engine::MeshRenderer>();
    added->SetSharedMaterials({shared});
    Obj(go)->ChangeMaterial(go);
    EXPECT_EQ(root->sharedMaterials(), lit);
    EXPECT_FLOAT_EQ(lit[0]->GetFloat(gen->_OutlineWidth), 0.1f);
    EXPECT_EQ(added->sharedMaterials().at(0), shared);
    Obj(go)->ResetMaterial(go);
    EXPECT_EQ(root->sharedMaterials(), rootBefore);
}

}  // namespace
}  // namespace leveltest
