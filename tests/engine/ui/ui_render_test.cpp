// The user interface drawn headless over the cameras, compared with small reference pictures.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/render/render_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "tests/engine/ui/headless_screen.h"
#include "tests/engine/ui/screen_check.h"

namespace engine::test {
namespace {

class UIRenderTest : public ::testing::Test {
protected:
    void Open(int w, int h) {
        screen.Open(engine, w, h);
        scene = engine.CreateScene("ui");
        canvasObject = scene->CreateGameObject("Canvas");
        canvas = canvasObject->AddComponent<Canvas>();
        canvas->referenceResolution = {float(w), float(h)};  // one unit per pixel
    }
    template <class T>
    T* Add(const std::string& name, UIRect at) {
        GameObject* go = scene->CreateGameObject(name);
        go->transform()->SetParent(canvasObject->transform(), false);
        auto* rt = go->AddComponent<RectTransform>();
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({0, 0});
        rt->SetPivot({0, 0});
        rt->SetAnchoredPosition({at.x, at.y});
        rt->SetSizeDelta({at.width, at.height});
        return go->AddComponent<T>();
    }
    static std::shared_ptr<Texture2D> Gradient() {
        // Red on the left to blue on the right, so a cut shows which half is kept.
        auto t = std::make_shared<Texture2D>(8, 1);
        for (int x = 0; x < 8; ++x) t->SetPixel(x, 0, Color(1 - x / 7.0f, 0, x / 7.0f, 1));
        return t;
    }

    Engine engine;
    HeadlessScreen screen;
    Scene* scene = nullptr;
    GameObject* canvasObject = nullptr;
    Canvas* canvas = nullptr;
};

TEST_F(UIRenderTest, FilledImagesAtHalfShowTheirOriginHalf) {
    Open(64, 64);
    auto* bar = Add<Image>("Bar", {8, 40, 48, 16});
    bar->sprite = Sprite::Create(Gradient());
    bar->type = Image::Type::Filled;
    bar->SetFillAmount(0.5f);
    auto* column = Add<Image>("Column", {8, 4, 16, 32});
    column->color = Color(0, 1, 0, 1);
    column->type = Image::Type::Filled;
    column->fillMethod = Image::FillMethod::Vertical;
    column->fillOrigin = 1;  // from the top
    column->SetFillAmount(0.5f);
    Add<Image>("Plain", {40, 4, 16, 16})->color = Color(1, 1, 0, 0.5f);
    engine.Step(1 / 60.0f);

    EXPECT_GT(ScreenPixel(10, 48).r, 200);                     // the red end is shown
    EXPECT_EQ(ScreenPixel(50, 48), glm::ivec4(0, 0, 0, 255));  // the blue end is cut away
    EXPECT_EQ(ScreenPixel(16, 30).g, 255);
    EXPECT_EQ(ScreenPixel(16, 10), glm::ivec4(0, 0, 0, 255));  // the lower half of the column is cut
    EXPECT_NEAR(ScreenPixel(48, 12).r, 128, 2);                // blended at half alpha
    EXPECT_EQ(screen.ui->lastDrawCalls(), 2);                  // the two plain images share the white texture
    EXPECT_TRUE(ScreenMatchesGolden("engine/ui", "filled_image"));
}

TEST_F(UIRenderTest, OutlinedTextDrawsADarkRimAroundItsLetters) {
    Open(96, 48);
    if (!Font::Default()) GTEST_SKIP() << "no default font installed";
    Add<Image>("Background", {0, 0, 96, 48})->color = Color(0.2f, 0.4f, 1, 1);
    auto* text = Add<Text>("Label", {0, 0, 96, 48});
    text->SetText("Ab8");
    text->fontSize = 36;
    text->alignment = TextAnchor::MiddleCenter;
    auto dark = [](const glm::ivec4& p) { return p.r < 50 && p.g < 50 && p.b < 90; };
    auto white = [](const glm::ivec4& p) { return p.r > 220 && p.g > 220 && p.b > 220; };

    engine.Step(1 / 60.0f);
    const int plainDark = CountScreenPixels(dark), plainWhite = CountScreenPixels(white);
    EXPECT_GT(plainWhite, 150);
    EXPECT_EQ(plainDark, 0);

    auto m = text->materialForRendering();
    text->SetMaterial(m);
    m->SetFloat("_OutlineWidth", 0.5f);
    m->EnableKeyword("OUTLINE_ON");
    engine.Step(1 / 60.0f);
    EXPECT_GT(CountScreenPixels(dark), 100);
    EXPECT_NEAR(CountScreenPixels(white), plainWhite, plainWhite * 0.2);  // the face keeps its size
    EXPECT_TRUE(ScreenMatchesGolden("engine/ui", "text_outline"));
}

TEST_F(UIRenderTest, RawImageShowsItsTextureAndOneTextsOutlineStaysItsOwn) {
    Open(32, 32);
    auto* raw = Add<RawImage>("Raw", {0, 0, 32, 16});
    raw->texture = Gradient();
    auto* a = Add<Text>("A", {0, 16, 16, 16});
    auto* b = Add<Text>("B", {16, 16, 16, 16});
    a->materialForRendering()->EnableKeyword("OUTLINE_ON");
    EXPECT_FALSE(b->materialForRendering()->IsKeywordEnabled("OUTLINE_ON"));
    engine.Step(1 / 60.0f);
    EXPECT_GT(ScreenPixel(1, 8).r, 200);
    EXPECT_GT(ScreenPixel(30, 8).b, 200);
}

}  // namespace
}  // namespace engine::test
