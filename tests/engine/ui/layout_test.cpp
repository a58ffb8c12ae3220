// Canvas scaling and rectangle layout in canvas units and screen pixels.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "tests/engine/ui/font_check.h"
#include "tests/engine/ui/ui_fixture.h"

namespace engine::test {
namespace {

// Two ratios compete: on 1080 x 2340 the width gives 1080 / 750 = 1.44 and the height 2340 / 1800
// = 1.3. Expand takes the smaller, so the whole reference area fits, and Shrink the larger. The
// match of 0.5 blends them as a geometric mean, sqrt(1.44 * 1.3) = 1.368211, where a plain average
// would give 1.37.
TEST(CanvasScaleTest, ReferenceAreaStaysWholeOnEveryScreenShape) {
    const Vector2 ref(750, 1800);
    struct Case {
        Vector2 screen;
        ScreenMatchMode mode;
        // Weight between the two ratios for MatchWidthOrHeight: 0 takes the width's, 1 the
        // height's.
        float match;
        float scale;
    } cases[] = {
        {{750, 1800}, ScreenMatchMode::Expand, 0, 1.0f},
        {{1080, 2340}, ScreenMatchMode::Expand, 0, 1.3f},       // tall phone: height decides
        {{1536, 2048}, ScreenMatchMode::Expand, 0, 1.137778f},  // tablet: height decides
        {{600, 2400}, ScreenMatchMode::Expand, 0, 0.8f},        // narrower than the design: width decides
        {{1080, 2340}, ScreenMatchMode::Shrink, 0, 1.44f},
        {{1080, 2340}, ScreenMatchMode::MatchWidthOrHeight, 0, 1.44f},
        {{1080, 2340}, ScreenMatchMode::MatchWidthOrHeight, 1, 1.3f},
        {{1080, 2340}, ScreenMatchMode::MatchWidthOrHeight, 0.5f, 1.368211f},
        {{0, 0}, ScreenMatchMode::Expand, 0, 1.0f},  // no screen yet: no division by zero downstream
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y << " mode " << int(c.mode));
        EXPECT_NEAR(CanvasScale(c.screen, ref, c.mode, c.match), c.scale, 1e-5f);
    }
}

using LayoutTest = UIFixture;

TEST_F(LayoutTest, AnchorsPivotAndSizeOffsetPlaceTheRectangle) {
    EXPECT_NEAR(canvas->size().y, 1800.0f, 1e-3f);
    // The screen's 1080 pixels divided by the scale of 1.3. Expected values use cw where they
    // depend on the canvas width.
    const float cw = canvas->size().x;  // 830.77
    auto* rt = Child(canvasObject, "A")->GetComponent<RectTransform>();
    // Size is added to the span between the anchors, and the pivot is the point of the rectangle
    // that pos places. In the safe-area case the height is 1800 - 100 = 1700 and the centre sits
    // at 900 - 34.6, so the bottom edge is 865.4 - 850 = 15.4, the 50 - 34.6 of the table.
    struct Case {
        Vector2 anchorMin, anchorMax, pivot, pos, size;
        UIRect expected;
    } cases[] = {
        // Centred 100 x 100.
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}, {cw / 2 - 50, 850, 100, 100}},
        // Bottom-left corner, pivot at its own corner, moved by (10, 20).
        {{0, 0}, {0, 0}, {0, 0}, {10, 20}, {50, 40}, {10, 20, 50, 40}},
        // Top-right corner with the pivot at the top right: hangs inside the corner.
        {{1, 1}, {1, 1}, {1, 1}, {0, 0}, {50, 40}, {cw - 50, 1760, 50, 40}},
        // Stretched, then shortened by 100 (the safe-area use).
        {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, -34.6f}, {0, -100}, {0, 50 - 34.6f, cw, 1700}},
        // Stretched horizontally along the bottom, 200 high.
        {{0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {-20, 200}, {10, 0, cw - 20, 200}},
    };
    // One rectangle serves all cases, so each sets all five values and nothing is left over from
    // the case before.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.expected.x << "," << c.expected.y);
        rt->SetAnchorMin(c.anchorMin);
        rt->SetAnchorMax(c.anchorMax);
        rt->SetPivot(c.pivot);
        rt->SetAnchoredPosition(c.pos);
        rt->SetSizeDelta(c.size);
        const UIRect r = rt->canvasRect();
        EXPECT_NEAR(r.x, c.expected.x, 1e-2f);
        EXPECT_NEAR(r.y, c.expected.y, 1e-2f);
        EXPECT_NEAR(r.width, c.expected.width, 1e-2f);
        EXPECT_NEAR(r.height, c.expected.height, 1e-2f);
        EXPECT_NEAR(rt->rect().height, c.expected.height, 1e-2f);
        // The canvas rectangle is in canvas units and the screen rectangle in pixels, 1.3 to a
        // unit on this screen.
        EXPECT_NEAR(rt->screenRect().width, c.expected.width * 1.3f, 1e-2f);
    }
}

TEST_F(LayoutTest, ChildrenFollowTheirParentsRectangleAndScale) {
    GameObject* panel = Child(canvasObject, "Panel", {0, 0}, {400, 200});
    auto* prt = panel->GetComponent<RectTransform>();
    prt->SetAnchorMin({0, 0});
    prt->SetAnchorMax({0, 0});
    prt->SetPivot({0, 0});
    auto* child = Child(panel, "Child", {0, 0}, {0, 0})->GetComponent<RectTransform>();
    // The child starts with size zero, so the panel's full 400 x 200 can only come from the
    // stretch.
    child->StretchToParent();
    EXPECT_EQ(child->canvasRect(), (UIRect{0, 0, 400, 200}));
    // A parent scaled around its pivot (bottom-left) scales its children with it.
    panel->transform()->SetLocalScale({0.5f, 2, 1});
    // The pivot lies at the canvas origin, so the corner stays at (0, 0) while the width becomes
    // 400 * 0.5 = 200 and the height 200 * 2 = 400.
    EXPECT_EQ(child->canvasRect(), (UIRect{0, 0, 200, 400}));
    // The canvas's own transform scale never shrinks the screen it covers.
    canvasObject->transform()->SetLocalScale({3, 3, 3});
    EXPECT_EQ(child->canvasRect(), (UIRect{0, 0, 200, 400}));
    // The child hangs under Panel, not directly under the canvas, so the lookup has to climb past
    // its parent.
    EXPECT_EQ(child->canvas(), canvas);
}

// Rectangles are cached, so each change that moves one must reach it at the next read: the read
// after the change equals the read of the same layout built afresh under a canvas of its own.
TEST_F(LayoutTest, ARectangleReadAfterAChangeMatchesTheSameLayoutBuiltAfresh) {
    // Panel, Mid and Leaf form a chain, so a change at the top has to travel two levels down to
    // Leaf. Other stands beside Panel and serves as the new parent in one case.
    struct Tree {
        Canvas* canvas;
        RectTransform *panel, *mid, *leaf, *other;
    };
    // Each tree gets a root canvas of its own, so a change to one tree's canvas settings leaves
    // the other's alone.
    auto build = [&](const std::string& name) {
        GameObject* root = scene->CreateGameObject(name);
        Tree t{root->AddComponent<Canvas>(), nullptr, nullptr, nullptr, nullptr};
        t.panel = Child(root, "Panel", {-100, 50}, {400, 300})->GetComponent<RectTransform>();
        t.mid = Child(t.panel->gameObject(), "Mid", {10, -20}, {200, 100})->GetComponent<RectTransform>();
        t.mid->SetAnchorMin({0, 0});  // at the panel's corner, so the panel's size moves it
        t.mid->SetAnchorMax({0, 0});
        t.leaf = Child(t.mid->gameObject(), "Leaf", {5, 5}, {50, 40})->GetComponent<RectTransform>();
        t.other = Child(root, "Other", {150, -300}, {120, 120})->GetComponent<RectTransform>();
        return t;
    };
    struct Case {
        const char* what;
        std::function<void(Tree&)> change;
    };
    const Case cases[] = {
        {"position of an ancestor",
         [](Tree& t) {
             t.panel->SetAnchoredPosition({30, 40});
         }},
        {"size of an ancestor",
         [](Tree& t) {
             t.panel->SetSizeDelta({600, 100});
         }},
        {"anchors",
         [](Tree& t) {
             // Leaf then spans Mid's full width and half its height, with its own size added: 200
             // + 50 = 250 wide and 50 + 40 = 90 high.
             t.leaf->SetAnchorMin({0, 0});
             t.leaf->SetAnchorMax({1, 0.5f});
         }},
        {"pivot of an ancestor",
         [](Tree& t) {
             // Puts Mid's top left corner at the point its position names, which shifts Leaf
             // although Leaf's own values stay the same.
             t.mid->SetPivot({0, 1});
         }},
        {"scale of an ancestor",
         [](Tree& t) {
             t.panel->transform()->SetLocalScale({2, 0.5f, 1});
         }},
        {"new parent", [](Tree& t) { t.mid->transform()->SetParent(t.other->transform(), false); }},
        {"stretched", [](Tree& t) { t.leaf->StretchToParent(); }},
        {"screen size", [](Tree&) { Screen::SetSize(720, 1600); }},
        {"canvas reference",
         [](Tree& t) {
             // A plain assignment, not a setter call, as are the two match settings below; the
             // next read still has to notice the new scale.
             t.canvas->referenceResolution = {1000, 1000};
         }},
        {"canvas match",
         [](Tree& t) {
             t.canvas->screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
             t.canvas->matchWidthOrHeight = 0.3f;
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The "screen size" case leaves 720 x 1600 behind, so each case first restores the usual
        // screen.
        Screen::SetSize(1080, 2340);
        Tree cached = build("Cached" + std::to_string(n));
        (void)cached.leaf->screenRect();  // fills every cache on the path
        (void)cached.other->screenRect();
        // Other's rectangle has been read as well by now, so the "new parent" case moves Mid from
        // one filled cache to another.
        c.change(cached);
        // Read before building the other tree, whose new objects would refresh every cache.
        const UIRect screen = cached.leaf->screenRect(), local = cached.leaf->rect();
        const UIRect mid = cached.mid->canvasRect();
        // Holds in each case, since "new parent" moves Mid together with the Leaf below it.
        EXPECT_EQ(cached.leaf->parentRect(), cached.mid);
        EXPECT_EQ(cached.leaf->canvas(), cached.canvas);
        Tree fresh = build("Fresh" + std::to_string(n++));
        // The same change goes to the new tree before the test reads a rectangle from it, so its
        // values serve as the reference for those read from the cached tree.
        c.change(fresh);
        EXPECT_EQ(screen, fresh.leaf->screenRect());
        EXPECT_EQ(local, fresh.leaf->rect());
        EXPECT_EQ(mid, fresh.mid->canvasRect());
        engine.Destroy(cached.canvas->gameObject());
        engine.Destroy(fresh.canvas->gameObject());
        // Destroy only marks the two trees; the step removes them, so they don't pile up from case
        // to case.
        engine.Step(1 / 60.0f);
    }
}

TEST_F(LayoutTest, FilledImageRevealsItsFractionAndBadAmountsClamp) {
    auto* img = Child(canvasObject, "Bar", {0, 0}, {200, 20})->AddComponent<Image>();
    img->type = Image::Type::Filled;
    // NaN compares false with everything, so a clamp built on comparisons alone may let it
    // through; it has to be stored as 0, like a negative amount.
    struct Case {
        float set, stored;
    } amounts[] = {{0.5f, 0.5f}, {-1, 0}, {2, 1}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (auto a : amounts) {
        img->SetFillAmount(a.set);
        EXPECT_EQ(img->fillAmount(), a.stored);
    }
    img->SetFillAmount(0.25f);
    const UIRect full = img->rectTransform()->screenRect();
    // Origin 0 fills from the left and 1 from the right. The bar is 200 * 1.3 = 260 pixels wide,
    // so a quarter is 65 pixels, which start at the left edge or end at the right one.
    for (int origin : {0, 1}) {
        SCOPED_TRACE(origin);
        img->fillOrigin = origin;
        UIMesh mesh;
        img->Populate(mesh);
        ASSERT_EQ(mesh.vertices.size(), 4u);
        // Vertices 0 and 1 lie at the left and right ends of one horizontal edge, so their
        // difference in x is the visible width.
        const float x0 = mesh.vertices[0].position.x, x1 = mesh.vertices[1].position.x;
        EXPECT_NEAR(x1 - x0, full.width * 0.25f, 1e-3f);
        EXPECT_NEAR(origin == 0 ? x0 : x1, origin == 0 ? full.x : full.xMax(), 1e-3f);
        // The texture is cut, not squeezed.
        EXPECT_NEAR(mesh.vertices[1].uv.x - mesh.vertices[0].uv.x, 0.25f, 1e-6f);
    }
    img->SetFillAmount(0);
    UIMesh empty;
    img->Populate(empty);
    // Nothing to show means no vertices at all, not a quad of zero width.
    EXPECT_TRUE(empty.vertices.empty());
}

TEST_F(LayoutTest, TextAlignsAndWrapsInsideItsRectangle) {
    auto* text = Child(canvasObject, "Label", {0, 0}, {300, 400})->AddComponent<Text>();
    ASSERT_TRUE(engine::test::DefaultFontInstalled());
    text->fontSize = 40;
    text->SetText("Hello world again and again");
    // Glyph quads carry the distance field's margin beyond the letters' advance.
    const float margin = Font::kSpread * 40 * 1.3f / Font::kBaseSize;
    const UIRect box = text->rectTransform()->screenRect();
    // Bounding box in screen pixels of the glyph quads as laid out with the text's current
    // settings. Each call populates a new mesh, so a setting changed between calls shows in the
    // next result.
    auto bounds = [&] {
        UIMesh m;
        text->Populate(m);
        // x and y start huge so that the first vertex replaces them; width and height are filled
        // in at the end. An empty mesh would give a width of about -2e9.
        UIRect b{1e9f, 1e9f, 0, 0};
        float x1 = -1e9f, y1 = -1e9f;
        for (auto& v : m.vertices) {
            b.x = std::min(b.x, v.position.x);
            b.y = std::min(b.y, v.position.y);
            x1 = std::max(x1, v.position.x);
            y1 = std::max(y1, v.position.y);
        }
        b.width = x1 - b.x;
        b.height = y1 - b.y;
        return b;
    };
    text->horizontalOverflow = HorizontalWrapMode::Overflow;
    const float oneLine = bounds().height;
    // The box is 300 * 1.3 = 390 pixels wide; the margin is allowed once on each side, so it can't
    // pass for overflow by itself.
    EXPECT_GT(bounds().width, box.width + 2 * margin);  // longer than the box: spills over
    text->horizontalOverflow = HorizontalWrapMode::Wrap;
    EXPECT_LE(bounds().width, box.width + 2 * margin);
    // The bounds enclose glyph quads, not line boxes, so two lines need not measure exactly twice
    // one; 1.8 leaves room for that.
    EXPECT_GT(bounds().height, oneLine * 1.8f);  // broke onto more lines

    text->alignment = TextAnchor::UpperLeft;
    const UIRect ul = bounds();
    // The tolerances are shares of the font size in pixels: 0.1 * 40 * 1.3 = 5.2 here, 15.6 for
    // the descenders and 7.8 for the vertical centre.
    EXPECT_NEAR(ul.x, box.x, 0.1f * 40 * 1.3f);
    // Screen y grows upward, so yMax is the top edge.
    EXPECT_LE(ul.yMax(), box.yMax());
    text->alignment = TextAnchor::LowerRight;
    const UIRect lr = bounds();
    EXPECT_NEAR(lr.xMax(), box.xMax(), 0.1f * 40 * 1.3f);
    EXPECT_GE(lr.y, box.y - 0.3f * 40 * 1.3f);  // descenders may reach below the baseline box
    text->alignment = TextAnchor::MiddleCenter;
    const UIRect mc = bounds();
    EXPECT_NEAR(mc.center().x, box.center().x, 2.0f);
    EXPECT_NEAR(mc.center().y, box.center().y, 0.15f * 40 * 1.3f);
}

TEST(Utf8Test, MalformedBytesBecomeReplacementCharacters) {
    // Two bytes make one character: the low five bits of C3 and the low six of A9 give 3 * 64 + 41
    // = 233, which is E9.
    EXPECT_EQ(DecodeUtf8("a\xC3\xA9"), std::u32string(U"a\u00E9"));
    EXPECT_EQ(DecodeUtf8("\xE4\xB8\xAD"), std::u32string(U"\u4E2D"));
    EXPECT_EQ(DecodeUtf8("\xC3"), std::u32string(U"\uFFFD"));                      // truncated
    // C0 can't begin a valid sequence and AF can't stand alone, so each byte gets its own
    // replacement instead of the pair decoding to a slash.
    EXPECT_EQ(DecodeUtf8("\xC0\xAF"), std::u32string(U"\uFFFD\uFFFD"));            // overlong
    EXPECT_EQ(DecodeUtf8("\xED\xA0\x80"), std::u32string(U"\uFFFD\uFFFD\uFFFD"));  // surrogate
}

}  // namespace
}  // namespace engine::test
