// The game's own level content: the level scene with its bowl, anchor and play area, a heap of 33 objects
// made from the level-object templates that settles in the bowl without any leaving the play area, the
// templates' animators and the skinned figure's measurement, and the main city's buildings answering taps.
#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "shell/level/level_measure.h"
#include "shell/level/main_city_click.h"
#include "shell/level/play_area.h"
#include "tests/shell/level/level_content.h"

namespace leveltest {
namespace {

const std::vector<std::string> kShapes = {"Ball", "Box",  "Can",     "Cone", "Mushroom",
                                          "Pill", "Ring", "Snowman", "Step", "Figure"};

class LevelSceneTest : public CatalogLevelTest {
protected:
    void SetUp() override { Open(GameFolder()); }

    void LoadScene(const std::string& key) {
        auto h = catalog->LoadSceneAsync(key);
        ASSERT_TRUE(Pump([&] { return h.IsDone(); }));
        ASSERT_EQ(h.Status(), engine::catalog::AsyncStatus::Succeeded) << h.Error();
        scene = engine.activeScene();
        camera = engine::Camera::main();
        ASSERT_NE(camera, nullptr);
    }

    GameObject* Instantiate(const std::string& shape) {
        auto h = catalog->InstantiateAsync("Assets/GameRes/3DObjs/" + shape, Vector3(0),
                                           engine::Quaternion(1, 0, 0, 0));
        EXPECT_TRUE(Pump([&] { return h.IsDone(); }));
        EXPECT_EQ(h.Status(), engine::catalog::AsyncStatus::Succeeded) << h.Error();
        held.push_back(h);
        return h.Result<GameObject>();
    }
};

// How far a node has moved from a pose: position and scale apart, plus the angle between the rotations.
struct Pose {
    Vector3 position, scale;
    engine::Quaternion rotation;
    explicit Pose(const engine::Transform* t)
        : position(t->localPosition()), scale(t->localScale()), rotation(t->localRotation()) {}
    float From(const Pose& o) const {
        return glm::distance(position, o.position) + glm::distance(scale, o.scale) +
               2 * std::acos(std::min(1.0f, std::abs(glm::dot(rotation, o.rotation))));
    }
};

TEST_F(LevelSceneTest, HeapOfThirtyThreeSettlesInTheBowlWithoutLeavingThePlayArea) {
    LoadScene("scenes/Level");
    LevelGen* g = LevelGen::Instance.Get();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->CheckBox.size(), 2u);
    EXPECT_NE(dynamic_cast<engine::BoxCollider*>(g->CheckBox[0].Get()), nullptr);
    EXPECT_NE(dynamic_cast<engine::SphereCollider*>(g->CheckBox[1].Get()), nullptr);

    // Every object kicks now and then while the heap settles: its animation must not move its body.
    LevelObj::selectIdleTime1 = 0.5f;
    LevelObj::selectIdleTime2 = 2;

    std::vector<std::string> entries;
    for (int i = 0; i < 33; ++i) entries.push_back(kShapes[static_cast<std::size_t>(i) % kShapes.size()]);
    std::vector<LevelObj*> heap;
    bool finished = false;
    engine::log::Capture log;
    g->Gen(
        entries, 1000,
        [&](GameObject* go) {
            Obj(go)->Init();
            heap.push_back(Obj(go));
        },
        false, [&] { finished = true; });
    ASSERT_TRUE(Pump([&] { return finished && heap.size() == entries.size(); }));
    // A heap at rest: no object faster than 0.2 and the mean below 0.02, within 20 seconds.
    auto speed = [](const LevelObj* obj) {
        return glm::length(obj->gameObject()->GetComponent<engine::Rigidbody>()->velocity());
    };
    bool still = false;
    for (int chunk = 0; chunk < 40 && !still; ++chunk) {
        Steps(25);
        float total = 0, fastest = 0;
        for (const LevelObj* obj : heap) {
            total += speed(obj);
            fastest = std::max(fastest, speed(obj));
        }
        still = fastest < 0.2f && total / static_cast<float>(heap.size()) < 0.02f;
    }
    EXPECT_TRUE(still) << "the heap is still moving after 20 s";

    // Nothing logged: no object left the play area to be put back.
    for (const auto& line : log.Lines()) ADD_FAILURE() << line.text;
    for (LevelObj* obj : heap) {
        SCOPED_TRACE(obj->gameObject()->Name());
        const Vector3 p = obj->transform()->position();
        EXPECT_EQ(obj->State(), State::WaitSelect);
        EXPECT_FLOAT_EQ(obj->transform()->localScale().x, 1);
        EXPECT_TRUE(InPlayArea(g->CheckBox, p));
        EXPECT_LT(glm::length(Vector2(p.x, p.z)), 4.6f);  // inside the bowl's walls
        EXPECT_GT(p.y, 0.0f);
        EXPECT_LT(p.y, 3.0f);
    }
}

// Each template's animator, reached the way its level object reaches it: the kick timer of a selected
// object sets "kick", the animated part moves through the kick, and the controller brings it back to idle.
TEST_F(LevelSceneTest, EveryLevelObjectKicksOnItsTimerAndReturnsToIdle) {
    for (const std::string& shape : kShapes) {
        SCOPED_TRACE(shape);
        // What the kick moves: the visual part of a shape (its colliders stay with the body), a leg of
        // the figure.
        const std::string moved = shape == "Figure" ? "Figure/Hips/LegR/ShinR" : "Body";
        LevelObj::selectIdleTime1 = LevelObj::selectIdleTime2 = 0.3f;
        GameObject* go = Instantiate(shape);
        ASSERT_NE(go, nullptr);
        LevelObj::selectIdleTime1 = 30;  // the next kick, long after this one
        LevelObj::selectIdleTime2 = 60;
        go->GetComponent<engine::Rigidbody>()->SetIsKinematic(true);
        auto* animator = go->GetComponent<engine::Animator>();
        ASSERT_NE(animator, nullptr);
        engine::Transform* node = go->transform()->Find(moved);
        ASSERT_NE(node, nullptr);
        const Vector3 at = go->transform()->position();

        Obj(go)->Select();
        Steps(5);
        EXPECT_EQ(animator->currentState(), "idle");
        const Pose idle(node);
        int steps = 0;
        while (animator->currentState() != "kick" && steps < 50) {
            Steps(1);
            ++steps;
        }
        EXPECT_GE(steps, 8);  // 0.3 s after Select, less the 0.1 s waited
        EXPECT_LE(steps, 12);
        Steps(15);
        EXPECT_EQ(animator->currentState(), "kick");
        EXPECT_GT(Pose(node).From(idle), 0.1f);

        steps = 0;
        while ((animator->currentState() != "idle" || animator->isInTransition()) && steps < 100) {
            Steps(1);
            ++steps;
        }
        EXPECT_GE(steps, 30);  // the rest of the 0.8 s kick and the fade back
        EXPECT_LT(steps, 45);
        EXPECT_EQ(animator->currentState(), "idle");
        EXPECT_EQ(go->transform()->position(), at);
        EXPECT_TRUE(catalog->ReleaseInstance(go));
    }
}

// The figure has no mesh of its own: it measures its skinned body, 0.75 of the drawn figure. The root's
// LevelObj measures in its Awake, so the model's nodes below it must already count as active then.
TEST_F(LevelSceneTest, SkinnedFigureMeasuresItsSkinnedBody) {
    GameObject* go = Instantiate("Figure");
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->GetComponent<engine::MeshFilter>(), nullptr);
    ASSERT_NE(go->GetComponentInChildren<engine::SkinnedMeshRenderer>(), nullptr);
    const LevelObj* obj = Obj(go);
    EXPECT_EQ(obj->boundSize, SkinnedBoundSize(*go));
    EXPECT_NEAR(obj->boundSize.x, 0.45f, 0.01f);  // arm to arm
    EXPECT_NEAR(obj->boundSize.y, 1.37f, 0.02f);
    EXPECT_NEAR(obj->boundSize.z, 0.22f, 0.01f);  // back to the shoes' tips
    EXPECT_EQ(obj->size, obj->boundSize.x);
}

TEST_F(LevelSceneTest, MainCityBuildingsAnswerTapsWithTheirColliderObjects) {
    LoadScene("scenes/MainCity");
    ASSERT_NE(MainCityClick::Instance.Get(), nullptr);
    std::vector<std::string> taps;
    MainCityClick::Instance->BeginCheck([&](GameObject* go) { taps.push_back(go->Name()); });
    auto tap = [&](const char* name) {
        const Vector2 at = ScreenOf(GameObject::Find(name));
        Frame(Act::Down, at);
        Frame(Act::Up, at);
    };
    tap("Shop");
    tap("TowerTop");
    tap("Hall");
    tap("Fountain");
    EXPECT_EQ(taps, (std::vector<std::string>{"Shop", "TowerTop", "Hall"}));
}

}  // namespace
}  // namespace leveltest
