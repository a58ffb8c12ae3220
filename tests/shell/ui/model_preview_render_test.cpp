// The model preview rendered headless: a dedicated camera draws the model into its texture and a raw
// image shows it on screen, as a black silhouette or in its plain texture.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/render/light.h"
#include "engine/render/render_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_system.h"
#include "shell/ui/show_3d_image.h"
#include "tests/engine/ui/headless_screen.h"
#include "tests/engine/ui/screen_check.h"
#include "tests/shell/ui/fake_model_source.h"

namespace {

using engine::test::CountScreenPixels;
using engine::test::ScreenMatchesGolden;

constexpr int kSize = 64;
constexpr int kPreviewLayer = 8;

class ModelPreviewRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        screen.Open(engine, kSize, kSize);
        scene = engine.CreateScene("preview");
        source.layer = kPreviewLayer;

        // A light that would tint a lit model: the preview must not show it.
        auto* sun = scene->CreateGameObject("Sun");
        sun->transform()->SetEulerAngles({50, -30, 0});
        sun->AddComponent<engine::Light>()->color = engine::Color(0.2f, 0.2f, 1, 1);

        auto* anchor = scene->CreateGameObject("GenPos");
        anchor->transform()->SetPosition({0, 0, 0});
        anchor->transform()->SetEulerAngles({25, 35, 0});
        auto* camGo = scene->CreateGameObject("PreviewCamera");
        camGo->transform()->SetPosition({0, 0, -3});
        auto* cam = camGo->AddComponent<engine::Camera>();
        cam->cullingMask = 1u << kPreviewLayer;
        cam->backgroundColor = engine::Color(1, 1, 1, 1);
        // As a scene would set it up: the preview camera never draws onto the screen itself.
        cam->SetTargetTexture(std::make_shared<engine::RenderTexture>(16, 16, 0));

        auto* canvasGo = scene->CreateGameObject("Canvas");
        canvasGo->AddComponent<engine::Canvas>()->referenceResolution = {kSize, kSize};
        auto* imageGo = scene->CreateGameObject("Preview");
        imageGo->transform()->SetParent(canvasGo->transform(), false);
        auto* img = imageGo->AddComponent<engine::RawImage>();
        img->rectTransform()->StretchToParent();
        preview = imageGo->AddComponent<Show3DImage>();
        preview->genPos = anchor->transform();
        preview->rawImage = img;
        preview->camera = cam;
    }

    void Show(bool shadow) {
        preview->ShowModel("prefab/Box", shadow);
        engine.Step(1 / 60.0f);
        EXPECT_EQ(CountScreenPixels([](const glm::ivec4& p) { return p.r + p.g + p.b > 0; }), 0)
            << "the image shows while loading";
        source.Finish(source.last());
        engine.Step(1 / 60.0f);
    }

    engine::Engine engine;
    FakeModelSource source;
    engine::test::HeadlessScreen screen;
    engine::Scene* scene = nullptr;
    Show3DImage* preview = nullptr;
};

TEST_F(ModelPreviewRenderTest, SilhouetteIsBlackOnTheCameraBackground) {
    Show(true);
    const int black = CountScreenPixels([](const glm::ivec4& p) { return p.r + p.g + p.b == 0; });
    const int white =
        CountScreenPixels([](const glm::ivec4& p) { return p.r == 255 && p.g == 255 && p.b == 255; });
    EXPECT_GT(black, 300);
    EXPECT_GT(black + white, kSize * kSize * 95 / 100);  // nothing lit: only edge pixels are grey
    EXPECT_TRUE(ScreenMatchesGolden("shell/ui", "preview_silhouette"));
}

TEST_F(ModelPreviewRenderTest, TextureShowsUnlit) {
    Show(false);
    // Pure red and yellow checks: the blue light would have tinted a lit model.
    auto pure = [](int g) { return [g](const glm::ivec4& p) { return p.r == 255 && p.g == g && p.b == 0; }; };
    EXPECT_GT(CountScreenPixels(pure(0)), 100);
    EXPECT_GT(CountScreenPixels(pure(255)), 100);
    EXPECT_TRUE(ScreenMatchesGolden("shell/ui", "preview_texture"));
}

}  // namespace
