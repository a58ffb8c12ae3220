// Camera fit, bottom anchoring, safe area and text outline, with the numbers of real phone screens.
#include <cmath>

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/text.h"
#include "shell/ui/d3_anchors.h"
#include "shell/ui/fixed_camera_to_width.h"
#include "shell/ui/safe_area.h"
#include "shell/ui/text_outline.h"

namespace {

using engine::GameObject;
using engine::Screen;
using engine::Vector3;

// Gives the screen a size, lets the components adjust for one engine step and compares the result
// with values worked out by hand. The size and the safe area are static state of Screen and
// outlive a test, so TearDown resets both; otherwise the test that relies on a screen of size 0
// would depend on which test ran before it. The camera tests use a design shape of 750 by 1800,
// and the safe area tests use a canvas 1800 units high.
class ScreenFittingTest : public ::testing::Test {
protected:
    void SetUp() override { scene = engine.CreateScene("fit"); }
    void TearDown() override {
        Screen::SetSize(0, 0);
        Screen::SetSafeAreaOverride(std::nullopt);
    }
    engine::Engine engine;
    engine::Scene* scene = nullptr;
};

TEST_F(ScreenFittingTest, FieldOfViewMakesTheDesignWidthFillTheScreen) {
    struct Case {
        int w, h;
        float fov1, fov2;
    } cases[] = {
        {1080, 1920, 60, 46.31f},                           // wider than the design: top and bottom are cut
        {750, 1800, 60, 60},                                // the design's own shape changes nothing
        {375, 900, 45, 45},                                 // nor does any screen of that shape
        {1080, 2340, 60, 55.06f}, {600, 1800, 60, 71.64f},  // narrower: more is shown
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        // The tangent of half the angle is scaled by the design's aspect over the screen's. For
        // 1080x1920 that is 0.4167 / 0.5625 = 0.741, so tan(30°) = 0.577 becomes 0.428, which is
        // half of 46.31 degrees. For 600x1800 the factor is 1.25 and the angle grows to 71.64.
        EXPECT_NEAR(FixedCameraToWidth::FitFieldOfView(c.fov1, 750, 1800, c.w, c.h), c.fov2, 0.01f);
    }
    // The design shape reproduces the angle to the float's last bits.
    EXPECT_NEAR(FixedCameraToWidth::FitFieldOfView(60, 750, 1800, 750, 1800), 60.0f, 1e-4f);
}

TEST_F(ScreenFittingTest, AnchoredObjectKeepsItsHeightAboveTheBottomEdge) {
    Screen::SetSize(1080, 1920);
    GameObject* camGo = scene->CreateGameObject("Camera");
    camGo->transform()->SetPosition({1, 2, 3});
    camGo->transform()->SetEulerAngles({20, 30, 0});  // tilted: the shift happens in the camera's frame
    auto* cam = camGo->AddComponent<engine::Camera>();
    cam->fieldOfView = 60;
    auto* fit = camGo->AddComponent<FixedCameraToWidth>();

    // 10 units in front of the camera, 2 below its axis.
    GameObject* obj = scene->CreateGameObject("Anchored");
    const auto& ct = *camGo->transform();
    // Turns an offset in the camera's frame into a world position; z is the distance in front of
    // the camera.
    obj->transform()->SetPosition(ct.position() + ct.rotation() * Vector3(0, -2, 10));
    fit->D3Anchors.push_back(obj->AddComponent<D3Anchors>());
    // A destroyed and an empty entry are passed over.
    GameObject* gone = scene->CreateGameObject("Gone");
    fit->D3Anchors.push_back(gone->AddComponent<D3Anchors>());
    fit->D3Anchors.push_back(nullptr);
    // Destroyed at once and not at the end of a frame, so the entry is already dead when the
    // component first runs.
    engine.DestroyImmediate(gone);

    engine.Step(1 / 60.0f);
    // The design size is left at the component's default, which gives the same angle as the
    // 750x1800 case above.
    EXPECT_NEAR(cam->fieldOfView, 46.31f, 0.01f);
    // Undoes the camera's rotation, so the shift can be checked along the camera's own axes.
    const Vector3 local = glm::inverse(ct.rotation()) * (obj->transform()->position() - ct.position());
    // At depth 10 the bottom edge lies 10 * tan(half angle) below the axis. It moves from 5.77 to
    // 4.28, so the object rises by about 1.5, from -2 to about -0.5, and stays 3.77 above the
    // edge.
    const float lift =
        10 * (std::tan(30 * engine::Deg2Rad) - std::tan(cam->fieldOfView * 0.5f * engine::Deg2Rad));
    EXPECT_NEAR(lift, 1.5f, 0.01f);
    EXPECT_NEAR(local.y, -2 + lift, 1e-4f);
    EXPECT_NEAR(local.x, 0, 1e-4f);
    EXPECT_NEAR(local.z, 10, 1e-4f);
    // Its distance above the new bottom edge equals the one above the old edge.
    EXPECT_NEAR(local.y + 10 * std::tan(cam->fieldOfView * 0.5f * engine::Deg2Rad),
                -2 + 10 * std::tan(30 * engine::Deg2Rad), 1e-4f);
}

TEST_F(ScreenFittingTest, DesignShapedScreenMovesNothing) {
    Screen::SetSize(750, 1800);
    GameObject* camGo = scene->CreateGameObject("Camera");
    auto* cam = camGo->AddComponent<engine::Camera>();
    cam->fieldOfView = 60;
    auto* fit = camGo->AddComponent<FixedCameraToWidth>();
    GameObject* obj = scene->CreateGameObject("Anchored");
    obj->transform()->SetPosition({0.5f, -2, 10});
    fit->D3Anchors.push_back(obj->AddComponent<D3Anchors>());
    engine.Step(1 / 60.0f);
    // On a screen of the design's shape the scale factor is 1, so neither the angle nor the
    // anchored object has a reason to change.
    EXPECT_NEAR(cam->fieldOfView, 60.0f, 1e-4f);
    EXPECT_NEAR(obj->transform()->position().y, -2.0f, 1e-4f);
}

TEST_F(ScreenFittingTest, SafeAreaShortensAndCentresTheRectangle) {
    struct Case {
        int w, h;
        // An empty value removes the override, which the second case uses for a screen without
        // insets.
        std::optional<engine::ScreenRect> safe;
        float sizeY, posY;
    } cases[] = {
        {1080, 2340, engine::ScreenRect{0, 0, 1080, 2250}, -69.23f,
         -34.62f},                         // a notch of 90 pixels at the top
        {1080, 2340, std::nullopt, 0, 0},  // no insets
        {1080, 2340, engine::ScreenRect{0, 100, 1080, 2240}, -76.92f, 38.46f},  // a bar at the bottom only
    };
    // The canvas maps 2340 pixels to 1800 units, or 0.769 units a pixel. A 90 pixel notch costs
    // 69.23 units of height, and the centre moves down by half of that, 34.62. A 100 pixel bar at
    // the bottom costs 76.92 and moves the centre up by 38.46.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sizeY);
        Screen::SetSize(c.w, c.h);
        Screen::SetSafeAreaOverride(c.safe);
        GameObject* canvasGo = scene->CreateGameObject("Canvas");
        canvasGo->AddComponent<engine::Canvas>();
        GameObject* root = scene->CreateGameObject("Root");
        root->transform()->SetParent(canvasGo->transform(), false);
        auto* rt = root->AddComponent<engine::RectTransform>();
        // Stretched to the parent, the rectangle's vertical size delta is its difference from the
        // canvas height, so the expected values can be read directly as lost height.
        rt->StretchToParent();
        rt->SetSizeDelta({12, rt->sizeDelta().y});  // the horizontal offset is left alone
        rt->SetAnchoredPosition({5, rt->anchoredPosition().y});
        // The expected numbers hold only for a height of 1800, so this is checked before the
        // component is added.
        ASSERT_NEAR(rt->rect().height, 1800, 1e-3f);
        root->AddComponent<SafeArea>();
        engine.Step(1 / 60.0f);
        EXPECT_NEAR(rt->sizeDelta().y, c.sizeY, 0.01f);
        EXPECT_EQ(rt->sizeDelta().x, 12);
        EXPECT_NEAR(rt->anchoredPosition().y, c.posY, 0.01f);
        // The horizontal position set to 5 ends at 0, while the horizontal size delta of 12 is
        // kept.
        EXPECT_EQ(rt->anchoredPosition().x, 0);
        // Removes the canvas together with its child, so the next case builds its own on the new
        // screen size.
        engine.DestroyImmediate(canvasGo);
    }
}

TEST_F(ScreenFittingTest, SafeAreaWithoutAScreenOrRectangleLeavesThingsAlone) {
    engine::log::Capture log;
    GameObject* bare = scene->CreateGameObject("Bare");
    bare->AddComponent<SafeArea>();
    GameObject* root = scene->CreateGameObject("Root");
    auto* rt = root->AddComponent<engine::RectTransform>();
    rt->SetSizeDelta({7, 8});
    root->AddComponent<SafeArea>();
    engine.Step(1 / 60.0f);  // screen size 0
    // There is no screen height to scale insets by, so the rectangle keeps the size it was given.
    EXPECT_EQ(rt->sizeDelta(), engine::Vector2(7, 8));
    EXPECT_TRUE(log.Contains(engine::log::Level::Warning, "SafeArea on Bare"));
}

TEST_F(ScreenFittingTest, TextOutlineOutlinesOnlyItsOwnText) {
    GameObject* a = scene->CreateGameObject("A");
    auto* ta = a->AddComponent<engine::Text>();
    auto* tb = scene->CreateGameObject("B")->AddComponent<engine::Text>();
    a->AddComponent<TextOutline>();
    scene->CreateGameObject("NoText")->AddComponent<TextOutline>();  // does nothing
    engine.Step(1 / 60.0f);
    ASSERT_TRUE(ta->material());
    // The material set on the text is also the one it is drawn with, so the outline values checked
    // below do reach the screen.
    EXPECT_EQ(ta->material(), ta->materialForRendering());
    EXPECT_EQ(ta->material()->GetFloat("_OutlineWidth"), 0.5f);
    EXPECT_TRUE(ta->material()->IsKeywordEnabled("OUTLINE_ON"));
    // Had the outline been written to a material that both texts share, B would show it as well.
    EXPECT_FALSE(tb->materialForRendering()->IsKeywordEnabled("OUTLINE_ON"));
    EXPECT_EQ(tb->materialForRendering()->GetFloat("_OutlineWidth"), 0.0f);
}

}  // namespace
