// The generator on the asset catalog: runs spawning one object per physics step and reporting each, the
// guide grid, templates without a level object, the shuffle and releasing the heap.
#include <limits>

#include "engine/core/log.h"
#include "tests/shell/level/level_content.h"

namespace leveltest {
namespace {

struct Report {
    int id;
    std::string type, name;
    std::uint64_t step;
    Vector3 at;
    engine::Quaternion rotation;
};

class LevelGenTest : public CatalogLevelTest {
protected:
    void SetUp() override {
        OpenTestObjects();
        Generator(Vector3(1, 2, 3));
    }
    ACTION_GAMEOBJECT Record() {
        return [this](GameObject* go) {
            reports.push_back({Obj(go)->ObjId, Obj(go)->ObjType, go->Name(), engine.time().physicsStepCount,
                               go->transform()->position(), go->transform()->rotation()});
        };
    }
    ACTION Finished() {
        return [this] { finishedAt = engine.time().physicsStepCount; };
    }
    std::vector<Report> reports;
    std::uint64_t finishedAt = 0;
};

TEST_F(LevelGenTest, RunSpawnsTheLastEntryFirstOnePhysicsStepApartThenPauses) {
    const std::uint64_t start = engine.time().physicsStepCount;
    gen->Gen({"Cube", "Cube", "Cube", "Cube", "Cube"}, 100, Record(), false, Finished());
    EXPECT_TRUE(reports.empty());  // the first request is made in the call; its object comes later
    ASSERT_TRUE(Pump([&] { return finishedAt != 0; }));

    ASSERT_EQ(reports.size(), 5u);
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        const Report& r = reports[k];
        const int i = 4 - k;  // the entry's index
        EXPECT_EQ(r.id, 100 + i);
        EXPECT_EQ(r.name, "Cube" + std::to_string(100 + i));
        EXPECT_EQ(r.type, "Cube");
        EXPECT_EQ(r.step, start + static_cast<std::uint64_t>(k));  // each request one step after the last
        // Around the anchor, each spawn 0.05 higher than the one before, turned at random.
        EXPECT_NEAR(r.at.y - 2, 0.05f * static_cast<float>(k + 1), 1e-5f);
        EXPECT_LE(glm::length(Vector2(r.at.x - 1, r.at.z - 3)), 1.0f);
        EXPECT_LT(std::abs(r.rotation.w), 0.9999f);
        EXPECT_EQ(Obj(GameObject::Find(r.name))->State(), State::None);  // the scripts start them
    }
    // After the last request, one more physics step, then LevelObj.time (1 s of 50 steps).
    EXPECT_EQ(finishedAt, reports.back().step + 1 + 50);
}

TEST_F(LevelGenTest, GuideRunStandsInAGridOfThreeColumnsUnpickable) {
    gen->Gen(std::vector<std::string>(7, "Cube"), 0, Record(), true, Finished());
    ASSERT_TRUE(Pump([&] { return finishedAt != 0; }));
    ASSERT_EQ(reports.size(), 7u);
    const Vector3 offsets[] = {{-1.5f, 0, 1.5f}, {0, 0, 1.5f}, {1.5f, 0, 1.5f},  {-1.5f, 0, 0},
                               {0, 0, 0},        {1.5f, 0, 0}, {-1.5f, 0, -1.5f}};
    for (const Report& r : reports) {
        SCOPED_TRACE(r.id);
        EXPECT_EQ(r.at, Vector3(1, 2, 3) + offsets[r.id]);
        EXPECT_EQ(r.rotation, engine::Quaternion(1, 0, 0, 0));
        GameObject* go = GameObject::Find(r.name);
        ASSERT_NE(go, nullptr);
        EXPECT_EQ(go->layer(), gen->IgnoreLayer);
        EXPECT_FALSE(go->GetComponent<engine::BoxCollider>()->enabled());
        EXPECT_TRUE(go->GetComponent<engine::Rigidbody>()->isKinematic());
    }
}

TEST_F(LevelGenTest, TemplateWithoutALevelObjectIsLoggedNotReportedAndStillReleased) {
    engine::log::Capture log;
    gen->Gen({"Cube", "Plain", "Missing"}, 10, Record(), false, Finished());
    ASSERT_TRUE(Pump([&] { return finishedAt != 0; }));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].id, 10);
    EXPECT_TRUE(log.Contains(engine::log::Level::Error, "PlainLevelObj is Null"));
    GameObject* plain = GameObject::Find("Plain11");
    ASSERT_NE(plain, nullptr);  // named, and left in the scene

    gen->ClearnGen();
    Steps(1);
    EXPECT_EQ(GameObject::Find("Plain11"), nullptr);
    EXPECT_EQ(GameObject::Find("Cube10"), nullptr);
}

TEST_F(LevelGenTest, IdsPastTheLargestIntegerWrapAround) {
    gen->Gen({"Cube", "Cube"}, std::numeric_limits<int>::max(), Record(), false, Finished());
    ASSERT_TRUE(Pump([&] { return reports.size() == 2; }));
    EXPECT_EQ(reports[0].id, std::numeric_limits<int>::min());
    EXPECT_EQ(reports[0].name, "Cube-2147483648");
    EXPECT_EQ(reports[1].id, std::numeric_limits<int>::max());
}

TEST_F(LevelGenTest, DelThenClearnGenReleasesEveryObjectOnce) {
    gen->Gen({"Cube", "Cube", "Cube"}, 1, Record(), false, Finished());
    ASSERT_TRUE(Pump([&] { return reports.size() == 3; }));
    gen->Del(GameObject::Find("Cube2"));
    Steps(1);
    EXPECT_EQ(GameObject::Find("Cube2"), nullptr);
    EXPECT_NE(GameObject::Find("Cube1"), nullptr);

    engine::log::Capture log;
    gen->ClearnGen();
    Steps(1);
    EXPECT_EQ(GameObject::Find("Cube1"), nullptr);
    EXPECT_EQ(GameObject::Find("Cube3"), nullptr);
    EXPECT_EQ(log.Lines().size(), 0u);
    // Each instance gave back its hold on the template once: the test's own hold is what keeps it.
    EXPECT_EQ(catalog->UnloadUnusedAssets(), 0);
    for (auto& h : held) h.Release();
    held.clear();
    EXPECT_GE(catalog->UnloadUnusedAssets(), 2);
    gen->ClearnGen();  // nothing left to release
}

TEST_F(LevelGenTest, DestroyClearsTheInstanceEndsTheRunAndReleasesTheHeap) {
    gen->Gen(std::vector<std::string>(6, "Cube"), 0, Record(), false, Finished());
    ASSERT_TRUE(Pump([&] { return reports.size() == 2; }));
    gen->Destroy();
    EXPECT_EQ(LevelGen::Instance.Get(), nullptr);
    Steps(80);
    EXPECT_EQ(finishedAt, 0u);  // the run ended at its next spawn, without its callback
    EXPECT_LE(reports.size(), 3u);
    for (const Report& r : reports) EXPECT_EQ(GameObject::Find(r.name), nullptr);

    // A run started without an instance spawns nothing; an empty one still calls back after the pause.
    gen->Gen({"Cube"}, 0, Record(), false, Finished());
    gen->Gen({}, 0, Record(), false, Finished());
    const std::uint64_t start = engine.time().physicsStepCount;
    ASSERT_TRUE(Pump([&] { return finishedAt != 0; }));
    EXPECT_NEAR(static_cast<double>(finishedAt - start), 50, 1);
}

TEST_F(LevelGenTest, ShuffleMovesOnlyObjectsWaitingInTheHeap) {
    Floor();
    gen->Gen(
        {"Cube", "Cube"}, 0,
        [&](GameObject* go) {
            Record()(go);
            if (Obj(go)->ObjId == 1) Obj(go)->Init();  // the other one is never started
        },
        false);
    ASSERT_TRUE(Pump([&] { return reports.size() == 2; }));
    LevelObj* waiting = Obj(GameObject::Find("Cube1"));
    LevelObj* idle = Obj(GameObject::Find("Cube0"));
    ASSERT_TRUE(Pump([&] { return waiting->State() == State::WaitSelect; }));
    gen->DaLuan();
    EXPECT_EQ(waiting->State(), State::DaLuan1);
    EXPECT_EQ(idle->State(), State::None);
}

}  // namespace
}  // namespace leveltest
