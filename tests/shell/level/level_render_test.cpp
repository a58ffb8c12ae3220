// The level drawn headless: a generated heap in the level scene, then the same heap with one object
// picked, highlighted by the selection shader and lifted. Both frames are written as PNG files into the
// build tree for a person to look at; the test checks that the pick shows the outline colour.
#include <filesystem>

#include "engine/render/image_io.h"
#include "tests/engine/ui/headless_screen.h"
#include "tests/shell/level/level_content.h"

namespace leveltest {
namespace {

constexpr int kWidth = 640, kHeight = 480;

// Pixels of the highlight's outline colour (1, 0.68, 0.016), which no lit surface of the level shows.
int OutlinePixels(const engine::PixelImage& img) {
    int n = 0;
    for (std::size_t i = 0; i + 3 < img.rgba.size(); i += 4)
        n += img.rgba[i] >= 250 && img.rgba[i + 1] >= 165 && img.rgba[i + 1] <= 185 && img.rgba[i + 2] <= 20;
    return n;
}

class LevelRenderTest : public CatalogLevelTest {
protected:
    void SetUp() override {
        screen.Open(engine, kWidth, kHeight);
        Open(GameFolder());
    }
    engine::PixelImage Shot(const std::string& name) {
        Frame(Act::Hold, held);
        engine::PixelImage img = engine::ReadScreen();
        const std::filesystem::path shots = VOK_LEVEL_SHOTS;
        std::filesystem::create_directories(shots);
        engine::WritePng(shots / (name + ".png"), img);
        return img;
    }
    engine::test::HeadlessScreen screen;
    Vector2 held{0, 0};
};

TEST_F(LevelRenderTest, HeapAndHighlightedPick) {
    auto load = catalog->LoadSceneAsync("scenes/Level");
    ASSERT_TRUE(Pump([&] { return load.IsDone(); }));
    ASSERT_EQ(load.Status(), engine::catalog::AsyncStatus::Succeeded) << load.Error();
    camera = engine::Camera::main();
    ASSERT_NE(camera, nullptr);
    LevelGen* g = LevelGen::Instance.Get();
    ASSERT_NE(g, nullptr);

    const std::vector<std::string> shapes = {"Ball", "Box",  "Can",     "Cone", "Mushroom",
                                             "Pill", "Ring", "Snowman", "Step", "Figure"};
    std::vector<std::string> entries;
    for (int i = 0; i < 33; ++i) entries.push_back(shapes[static_cast<std::size_t>(i) % shapes.size()]);
    std::vector<GameObject*> heap;
    bool finished = false;
    g->Gen(
        entries, 0,
        [&](GameObject* go) {
            Obj(go)->Init();
            heap.push_back(go);
        },
        false, [&] { finished = true; });
    ASSERT_TRUE(Pump([&] { return finished; }));
    Steps(300);
    const engine::PixelImage before = Shot("level_heap");

    // Press on the highest object near the middle of the heap (nothing lies over it), and keep the finger
    // there.
    GameObject* target = nullptr;
    for (GameObject* go : heap) {
        const Vector3 p = go->transform()->position();
        if (glm::length(Vector2(p.x, p.z)) < 2 && (!target || p.y > target->transform()->position().y))
            target = go;
    }
    ASSERT_NE(target, nullptr);
    g->BeginCheck([](int) {});
    held = ScreenOf(target);
    Frame(Act::Down, held);
    ASSERT_EQ(g->SelectGameObject(), target);
    const engine::PixelImage picked = Shot("level_pick");

    EXPECT_LT(OutlinePixels(before), 20);
    EXPECT_GT(OutlinePixels(picked), OutlinePixels(before) + 150) << "no visible outline around the pick";

    // And from close by, to see the outline and the glow.
    const Vector3 at = target->transform()->position();
    camera->transform()->SetPosition(at + Vector3(0, 2.2f, -1.8f));
    camera->transform()->LookAt(at);
    Shot("level_pick_close");
}

}  // namespace
}  // namespace leveltest
