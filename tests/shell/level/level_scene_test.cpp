// The game's own level content: the level scene with its bowl, anchor and play area, a heap of 33 objects
// made from the level-object templates that settles in the bowl without any leaving the play area, and
// the main city's buildings answering taps.
#include "engine/core/log.h"
#include "shell/level/main_city_click.h"
#include "shell/level/play_area.h"
#include "tests/shell/level/level_content.h"

namespace leveltest {
namespace {

const std::vector<std::string> kShapes = {"Ball", "Box",  "Can",     "Cone", "Mushroom",
                                          "Pill", "Ring", "Snowman", "Step"};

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
};

TEST_F(LevelSceneTest, HeapOfThirtyThreeSettlesInTheBowlWithoutLeavingThePlayArea) {
    LoadScene("scenes/Level");
    LevelGen* g = LevelGen::Instance.Get();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->CheckBox.size(), 2u);
    EXPECT_NE(dynamic_cast<engine::BoxCollider*>(g->CheckBox[0].Get()), nullptr);
    EXPECT_NE(dynamic_cast<engine::SphereCollider*>(g->CheckBox[1].Get()), nullptr);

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
