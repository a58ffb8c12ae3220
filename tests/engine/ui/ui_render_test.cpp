// The user interface drawn headless over the cameras, compared with small reference pictures.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/render/render_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "tests/engine/ui/font_check.h"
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
    ASSERT_TRUE(engine::test::DefaultFontInstalled());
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

// Graphics keep their triangles between frames, so each change below must reach the very next
// frame: one scene, a change, a frame, a look at the pixel the change moves.
TEST_F(UIRenderTest, AChangeAfterADrawnFrameShowsInTheNextFrame) {
    Open(32, 32);
    const glm::ivec4 black(0, 0, 0, 255), red(255, 0, 0, 255), blue(0, 0, 255, 255), green(0, 255, 0, 255),
        yellow(255, 255, 0, 255);
    auto plain = [](const Color& c) {
        auto t = std::make_shared<Texture2D>(2, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) t->SetPixel(x, y, c);
        return t;
    };
    auto corner = plain(Color(1, 0, 0, 1));
    corner->filterMode = FilterMode::Point;  // texel by texel, so a stale cut shows
    Image* a = Add<Image>("A", {0, 0, 8, 8});
    a->color = Color(1, 0, 0, 1);
    Image* b = Add<Image>("B", {16, 0, 8, 8});
    b->sprite = Sprite::Create(plain(Color(0, 1, 0, 1)));
    // Two images on one spot: the later sibling covers the earlier.
    Image* under = Add<Image>("Under", {24, 24, 8, 8});
    under->color = Color(1, 1, 0, 1);
    Image* over = Add<Image>("Over", {24, 24, 8, 8});
    over->color = Color(0, 0, 1, 1);
    // An empty rectangle 16 units up, to move A into.
    GameObject* shelf = scene->CreateGameObject("Shelf");
    shelf->transform()->SetParent(canvasObject->transform(), false);
    auto* shelfRect = shelf->AddComponent<RectTransform>();
    shelfRect->StretchToParent();
    shelfRect->SetAnchoredPosition({0, 16});
    engine.Step(1 / 60.0f);
    ASSERT_EQ(ScreenPixel(4, 4), red);
    ASSERT_EQ(ScreenPixel(20, 4), green);
    ASSERT_EQ(ScreenPixel(28, 28), blue);

    struct Case {
        const char* what;
        std::function<void()> change;
        glm::ivec2 at;
        glm::ivec4 expected;
    };
    const Case cases[] = {
        {"moved",
         [&] {
             a->rectTransform()->SetAnchoredPosition({8, 0});
         },
         {12, 4},
         red},
        {"left its old place", [] {}, {4, 4}, black},
        {"coloured", [&] { a->color = Color(0, 0, 1, 1); }, {12, 4}, blue},
        {"tinted", [&] { a->SetTint(Color(1, 0, 0, 1)); }, {12, 4}, black},
        {"untinted", [&] { a->SetTint(Color(1, 1, 1, 1)); }, {12, 4}, blue},
        {"given a sprite of another texture",
         [&] {
             b->sprite = Sprite::Create(corner, {0, 0, 1, 1});
         },
         {20, 4},
         red},
        {"its sprite's texture resized under it",
         [&] {
             // The sprite shows the texture's bottom-left pixel: a quarter of it once it is 4 x 4
             // (the rest white), where it was half.
             corner->Reinitialize(4, 4);
             corner->SetPixel(0, 0, Color(0, 1, 0, 1));
         },
         {20, 4},
         green},
        {"emptied", [&] { b->type = Image::Type::Filled, b->SetFillAmount(0); }, {20, 4}, black},
        {"refilled", [&] { b->SetFillAmount(1); }, {20, 4}, green},
        {"reparented", [&] { a->transform()->SetParent(shelf->transform(), false); }, {12, 20}, blue},
        {"reparented, not at the old place", [] {}, {12, 4}, black},
        {"parent moved",
         [&] {
             shelfRect->SetAnchoredPosition({0, 8});
         },
         {12, 12},
         blue},
        {"parent scaled",
         [&] {
             shelf->transform()->SetLocalScale({0.25f, 1, 1});
         },
         {12, 12},
         black},
        {"parent scaled back",
         [&] {
             shelf->transform()->SetLocalScale({1, 1, 1});
         },
         {12, 12},
         blue},
        {"sibling order", [&] { over->transform()->SetAsFirstSibling(); }, {28, 28}, yellow},
        {"deactivated", [&] { under->gameObject()->SetActive(false); }, {28, 28}, blue},
        {"disabled", [&] { over->SetEnabled(false); }, {28, 28}, black},
        {"enabled again", [&] { over->SetEnabled(true); }, {28, 28}, blue},
        {"destroyed", [&] { engine.Destroy(over->gameObject()); }, {28, 28}, black},
        {"canvas resized",
         [&] {
             canvas->referenceResolution = {64, 64};
         },
         {6, 6},
         blue},  // A now at 4..8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        engine.Step(1 / 60.0f);
        EXPECT_EQ(ScreenPixel(c.at.x, c.at.y), c.expected);
    }
}

TEST_F(UIRenderTest, ATextChangedAfterADrawnFrameShowsTheNewString) {
    Open(64, 32);
    ASSERT_TRUE(engine::test::DefaultFontInstalled());
    auto* text = Add<Text>("Label", {0, 0, 64, 32});
    text->fontSize = 24;
    auto lit = [](const glm::ivec4& p) { return p.r > 128; };
    text->SetText("i");
    engine.Step(1 / 60.0f);
    const int one = CountScreenPixels(lit);
    EXPECT_GT(one, 0);
    text->SetText("WWW");
    engine.Step(1 / 60.0f);
    EXPECT_GT(CountScreenPixels(lit), 3 * one);
    text->fontSize = 8;
    engine.Step(1 / 60.0f);
    const int small = CountScreenPixels(lit);
    EXPECT_GT(small, 0);
    EXPECT_LT(small, 3 * one);
    text->SetText("");
    engine.Step(1 / 60.0f);
    EXPECT_EQ(CountScreenPixels(lit), 0);
}

// Texts share their font's material, and graphics that overlap nothing between them and others of
// their look draw with those: five graphics in three draws, with what overlaps still in order.
TEST_F(UIRenderTest, GraphicsOfOneLookShareDrawsWithoutChangingWhatOverlaps) {
    Open(64, 32);
    ASSERT_TRUE(engine::test::DefaultFontInstalled());
    Add<Image>("Back", {0, 0, 64, 32})->color = Color(0, 0, 0.5f, 1);
    auto label = [&](const char* name, UIRect at) {
        auto* t = Add<Text>(name, at);
        t->SetText("Ab");
        t->fontSize = 20;
        t->alignment = TextAnchor::MiddleCenter;
        return t;
    };
    label("Left", {0, 0, 32, 32});
    Add<Image>("Plate", {34, 2, 28, 28})->color = Color(0, 0.6f, 0, 1);  // clear of the left text
    label("Right", {32, 0, 32, 32});
    Add<Image>("Cover", {0, 0, 32, 32})->color = Color(0.8f, 0, 0, 1);  // over the left text
    engine.Step(1 / 60.0f);
    EXPECT_EQ(screen.ui->lastDrawCalls(), 3);
    auto white = [](const glm::ivec4& p) { return p.r > 200 && p.g > 200 && p.b > 200; };
    int leftWhite = 0, rightWhite = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            if (white(ScreenPixel(x, y))) ++(x < 32 ? leftWhite : rightWhite);
    EXPECT_EQ(leftWhite, 0);    // covered
    EXPECT_GT(rightWhite, 20);  // on its plate
    EXPECT_EQ(ScreenPixel(16, 16), glm::ivec4(204, 0, 0, 255));
}

}  // namespace
}  // namespace engine::test
