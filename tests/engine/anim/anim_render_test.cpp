// Skinning and skeletons on a headless screen: a two-joint strip bent by 90 degrees lands where the joint
// puts it, the demo figure mid-kick against its reference picture, and the demo flag drawn by both skeleton
// components.
#include <gtest/gtest.h>

#include "engine/anim/animation_system.h"
#include "engine/anim/animator.h"
#include "engine/anim/model.h"
#include "engine/anim/ui_skeleton.h"
#include "engine/anim/world_skeleton.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/canvas.h"
#include "tests/engine/anim/strip_gltf.h"
#include "tests/engine/ui/headless_screen.h"
#include "tests/engine/ui/screen_check.h"
#include "tools/figure/generated.h"

namespace engine {
namespace {

class AnimRenderTest : public ::testing::Test {
protected:
    Engine engine;
    test::HeadlessScreen screen;
    AnimationSystem animation;

    Camera* AddCamera(const Vector3& at, const Vector3& lookAt) {
        auto* go = GameObject::Create("Camera");
        go->transform()->SetPosition(at);
        go->transform()->LookAt(lookAt);
        auto* cam = go->AddComponent<Camera>();
        cam->backgroundColor = colors::kBlack;
        return cam;
    }
    bool Lit(const Camera& cam, const Vector3& world) {
        const Vector3 p = cam.WorldToScreenPoint(world);
        const glm::ivec4 c = test::ScreenPixel(int(p.x), int(p.y));
        return c.r > 128 && c.g > 128 && c.b > 128;
    }
};

std::vector<std::uint8_t> Text(const std::string& s) {
    return {s.begin(), s.end()};
}

TEST_F(AnimRenderTest, ATwoJointStripBentBy90DegreesMovesItsVerticesWhereTheJointPutsThem) {
    screen.Open(engine, 64, 64);
    test::StripGltf strip;
    auto model = ReadGltfModel(strip.Bytes(), false, "strip", "strip.gltf");
    model->MakeMaterials();
    auto* holder = GameObject::Create("Holder");
    model->Instantiate(holder->transform());
    auto* renderer = holder->GetComponentInChildren<SkinnedMeshRenderer>();
    ASSERT_TRUE(renderer);
    auto white = std::make_shared<Material>("Unlit/Color");
    white->SetColor(colors::kWhite);
    renderer->SetSharedMaterial(white);
    Camera* cam = AddCamera({0, 1, -4}, {0, 1, 0});

    holder->transform()
        ->Find("Root/Lower/Upper")
        ->SetLocalRotation(glm::angleAxis(glm::radians(90.0f), Vector3(0, 0, 1)));
    engine.Step(1 / 60.0f);
    // The upper half now runs from the joint at (0, 1) to (-1, 1); the lower half stays where it was.
    EXPECT_TRUE(Lit(*cam, {-0.8f, 1.0f, 0}));
    EXPECT_TRUE(Lit(*cam, {-0.4f, 1.0f, 0}));
    EXPECT_TRUE(Lit(*cam, {0, 0.4f, 0}));
    EXPECT_FALSE(Lit(*cam, {0, 1.6f, 0}));
    EXPECT_FALSE(Lit(*cam, {0.6f, 1.0f, 0}));
    const Bounds b = renderer->bounds();
    EXPECT_NEAR(b.min().x, -1, 1e-4);
    EXPECT_NEAR(b.max().y, 1.1f, 1e-4);
    EXPECT_EQ(model->meshes[0].mesh->bounds().size(), Vector3(0.2f, 2, 0));  // the mesh itself is unbent
}

TEST_F(AnimRenderTest, TheDemoFigureMidKickMatchesItsReference) {
    screen.Open(engine, 96, 128);
    auto model = ReadGltfModel(demo::FigureGltf(), false, "figure", "figure.gltf");
    model->MakeMaterials();
    auto controller = ReadControllerFile(Text(demo::FigureController()), "figure_controller.json", "figure");
    ResolveClips(*controller.controller, model->clips, "figure_controller.json");
    auto* root = GameObject::Create("Figure");
    model->Instantiate(root->transform());
    root->transform()->SetEulerAngles({0, -65, 0});  // three quarters, kicking to the right
    auto* animator = root->AddComponent<Animator>();
    animator->SetController(controller.controller);
    GameObject::Create("Sun")->AddComponent<Light>()->transform()->SetEulerAngles({40, 30, 0});
    AddCamera({0, 1.1f, -3.2f}, {0, 0.9f, 0});

    animator->Play("kick");
    for (int i = 0; i < 27; ++i) engine.Step(1 / 60.0f);  // 0.45 s: the leg at its highest
    EXPECT_EQ(animator->currentState(), "kick");
    EXPECT_TRUE(test::ScreenMatchesGolden("engine/anim", "figure_kick"));
}

TEST_F(AnimRenderTest, TheFlagIsDrawnOnACanvasAndInTheScene) {
    screen.Open(engine, 128, 128);
    auto data = ReadSkeletonFile(Text(demo::FlagSkeleton()), "flag.json", "flag");
    data->SetTexture(Texture2D::Decode(demo::FlagTexturePng()));
    auto cloth = [](const glm::ivec4& c) {
        return c.r > 150 && c.g < 80 && c.b < 80;
    };  // the red of the cloth

    // In the scene: 0.01 units per skeleton unit, so 2.2 units tall, seen from 4 units away.
    auto* world = GameObject::Create("Flag")->AddComponent<WorldSkeleton>();
    world->SetSkeleton(data);
    world->state()->SetAnimation(0, "wave", true);
    Camera* cam = AddCamera({0.4f, 1.1f, -4}, {0.4f, 1.1f, 0});
    engine.Step(0.25f);
    EXPECT_GT(test::CountScreenPixels(cloth), 40);
    const Vector3 pole = cam->WorldToScreenPoint({0, 1.0f, 0});
    const glm::ivec4 p = test::ScreenPixel(int(pole.x), int(pole.y));
    EXPECT_GT(p.r, p.b + 40) << "the brown pole";
    const Bounds b = world->bounds();
    EXPECT_NEAR(b.min().y, 0, 1e-3);
    EXPECT_NEAR(b.max().y, 2.36f, 0.01f);  // the star's top, raised by the wave

    // On a canvas, without the camera: the same skeleton as user-interface quads.
    cam->gameObject()->SetActive(false);
    world->gameObject()->SetActive(false);
    auto* canvasGo = GameObject::Create("Canvas");
    canvasGo->AddComponent<Canvas>();
    auto* ui = GameObject::Create("Flag UI")->AddComponent<UISkeleton>();
    ui->transform()->SetParent(canvasGo->transform(), false);
    ui->SetSkeleton(data);
    ui->scale = 3;
    ui->state()->SetAnimation(0, "wave", true);
    engine.Step(0.25f);
    EXPECT_GT(test::CountScreenPixels(cloth), 40);
}

}  // namespace
}  // namespace engine
