// Cameras, renderers and lights as components of a scene, drawn by the render system in the
// engine's frame.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/platform/sdl_events.h"
#include "engine/render/camera.h"
#include "engine/render/image_io.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_system.h"
#include "tests/support/temp_dir.h"

namespace engine {
namespace {

// Tests below probe fixed pixels such as (32, 32) for the centre, so changing this size means
// working those coordinates out again.
constexpr int kSize = 64;

class SceneRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        WindowConfig cfg;
        cfg.width = cfg.height = kSize;
        cfg.headless = true;
        window = Window::Create(cfg);
        rs = std::make_unique<RenderSystem>(*window);
        // Frames are not presented; the tests read the picture back with ReadScreen instead.
        rs->present = false;
        engine.AddSubsystem(rs.get());
        scene = engine.CreateScene("test");
    }
    // The engine holds only a raw pointer to rs, and rs is destroyed before the engine because
    // members go in reverse order. It must be taken out while it still exists.
    void TearDown() override { engine.RemoveSubsystem(rs.get()); }

    // The camera is left unrotated and so looks along +z; placed at a negative z it sees objects
    // at the origin.
    Camera* AddCamera(const glm::vec3& at, const char* name = "Camera") {
        auto* go = scene->CreateGameObject(name);
        go->transform()->SetPosition(at);
        return go->AddComponent<Camera>();
    }
    MeshRenderer* AddObject(PrimitiveType type, const glm::vec3& at, std::shared_ptr<Material> m,
                            int layer = 0) {
        auto* go = scene->CreateGameObject("Object");
        go->transform()->SetPosition(at);
        go->SetLayer(layer);
        go->AddComponent<MeshFilter>()->sharedMesh = Mesh::CreatePrimitive(type);
        auto* r = go->AddComponent<MeshRenderer>();
        r->SetSharedMaterial(std::move(m));
        return r;
    }
    // Unlit, so the pixel shows the material's colour whatever the lights do, and tests can
    // compare it exactly.
    static std::shared_ptr<Material> Flat(Color c) {
        auto m = std::make_shared<Material>("Unlit/Color");
        m->SetColor(c);
        return m;
    }
    // Four bytes per pixel, row after row: (40, 32) in a 64-wide image starts at (32 * 64 + 40) *
    // 4 = 8352. Row 0 of a screen read is the bottom one, as the overlay test shows. Coordinates
    // are not range-checked.
    static glm::ivec4 At(const PixelImage& img, int x, int y) {
        const auto* p = &img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    Engine engine;
    // Declared before rs so that it is destroyed after it: the render system is built on this
    // window.
    std::unique_ptr<Window> window;
    std::unique_ptr<RenderSystem> rs;
    Scene* scene = nullptr;
};

TEST_F(SceneRenderTest, CullingMaskSelectsLayersAndDisabledRenderersDrawNothing) {
    auto* cam = AddCamera({0, 0, -3});
    cam->backgroundColor = colors::kBlack;
    AddObject(PrimitiveType::Quad, {-0.5f, 0, 0}, Flat({1, 0, 0, 1}), 0);
    auto* onEight = AddObject(PrimitiveType::Quad, {0.5f, 0, 0}, Flat({0, 1, 0, 1}), 8);
    struct Case {
        // Bit n stands for layer n, so 1u << 8 shows only the green quad and its complement only
        // the red one.
        std::uint32_t mask;
        bool enabled;
        int draws;
    } cases[] = {{~0u, true, 2}, {~(1u << 8), true, 1}, {1u << 8, true, 1}, {~0u, false, 1}, {0u, true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        cam->cullingMask = c.mask;
        onEight->SetEnabled(c.enabled);
        engine.Step(1 / 60.0f);
        // Each step redraws the frame and lastFrame() describes just that one, so the counts do
        // not add up over the cases.
        EXPECT_EQ(rs->lastFrame().drawCalls, c.draws);
    }
    cam->cullingMask = 1u << 8;
    onEight->SetEnabled(true);
    engine.Step(1 / 60.0f);
    const PixelImage img = ReadScreen();
    // At distance 3 a unit covers about 18 pixels. The green quad spans roughly x = 32 to 50 and
    // the red one 14 to 32, so pixel 24 would be red if layer 0 were still drawn.
    EXPECT_EQ(At(img, 40, 32), glm::ivec4(0, 255, 0, 255));
    EXPECT_EQ(At(img, 24, 32), glm::ivec4(0, 0, 0, 255));
}

TEST_F(SceneRenderTest, ObjectsOutsideTheViewAreNotDrawn) {
    auto* cam = AddCamera({0, 0, -3});
    // Thirty degrees is half the field of view, which puts the origin on the left edge of the
    // picture. A cube there is only partly visible and must still be drawn.
    cam->transform()->SetEulerAngles({0, 30, 0});
    auto* r = AddObject(PrimitiveType::Cube, {0, 0, 0}, Flat({1, 1, 1, 1}));
    struct Case {
        glm::vec3 at;
        int draws;
    } cases[] = {
        {{0, 0, 0}, 1},      // in view
        {{0, 0, -10}, 0},    // behind the camera
        {{0, 0, 2000}, 0},   // past the far plane
        {{-4.5f, 0, 0}, 0},  // left of the view, which is turned right
        {{0, 1.8f, 0}, 1},   // only its lower edge in view
        {{0, 3.2f, 0}, 0},
    };
    // Height cases worked out: the origin is about 2.6 deep in this view, where half the view
    // height is 1.5. A cube at y = 1.8 reaches down to 1.3 and shows; at 3.2 it reaches only 2.7
    // and does not.
    for (const auto& c : cases) {
        r->transform()->SetPosition(c.at);
        engine.Step(1 / 60.0f);
        EXPECT_EQ(rs->lastFrame().drawCalls, c.draws) << c.at.x << "," << c.at.y << "," << c.at.z;
    }
}

TEST_F(SceneRenderTest, TargetCamerasDrawFirstAndScreenCamerasInDepthOrder) {
    auto rt = std::make_shared<RenderTexture>(32, 32, 4);
    auto* late = AddCamera({0, 0, -3});
    late->depth = 5;
    late->clearFlags = CameraClearFlags::Depth;  // draws over what the earlier camera left
    auto* early = AddCamera({0, 0, -3});
    early->depth = -1;
    early->backgroundColor = Color(0, 0, 1, 1);
    auto* offscreen = AddCamera({0, 0, -3});
    // The highest depth of the three, so sorting by depth alone would put this camera last. It has
    // to come first because its texture is used by a screen camera in the same frame.
    offscreen->depth = 10;
    offscreen->SetTargetTexture(rt);
    offscreen->backgroundColor = Color(1, 1, 0, 1);
    EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{offscreen, early, late}));

    // The screen shows the render texture on a quad drawn by the later screen camera only.
    auto shown = std::make_shared<Material>("Unlit/Texture");
    shown->SetMainTexture(rt);
    AddObject(PrimitiveType::Quad, {0, 0, 0}, shown, 4);
    late->cullingMask = 1u << 4;
    // With an empty mask these two cameras draw no objects and contribute only their background
    // colours, yellow in the texture and blue on the screen.
    offscreen->cullingMask = early->cullingMask = 0;
    engine.Step(1 / 60.0f);
    const PixelImage img = ReadScreen();
    // Yellow here needs the whole chain within one step: texture filled first, then sampled by the
    // quad. The corner pixel lies outside the quad and keeps the early camera's blue, which a
    // colour clear by the late camera would have wiped.
    EXPECT_EQ(At(img, 32, 32), glm::ivec4(255, 255, 0, 255));
    EXPECT_EQ(At(img, 2, 2), glm::ivec4(0, 0, 255, 255));
    // The size follows the target texture, not the 64-pixel window.
    EXPECT_EQ(offscreen->pixelWidth(), 32);
}

TEST_F(SceneRenderTest, DirectionalLightFollowsItsObject) {
    AddCamera({0, 0, -3})->backgroundColor = colors::kBlack;
    auto lit = std::make_shared<Material>("Standard");
    AddObject(PrimitiveType::Quad, {0, 0, 0}, lit);  // faces the camera (-z)
    auto* lightGo = scene->CreateGameObject("Sun");
    auto* light = lightGo->AddComponent<Light>();
    light->intensity = 0.8f;  // below saturation, so the response stays linear
    // Without ambient light the quad lit from behind must read exactly 0.
    rs->ambientLight = colors::kBlack;
    // Renders a new frame on each call, so the result reflects the light's rotation and intensity
    // at that moment.
    auto centre = [&] {
        engine.Step(1 / 60.0f);
        return At(ReadScreen(), 32, 32).r;
    };
    lightGo->transform()->SetEulerAngles({0, 0, 0});  // shining along +z: onto the quad's front
    const int front = centre();
    lightGo->transform()->SetEulerAngles({0, 180, 0});  // from behind
    const int behind = centre();
    light->intensity = 0.4f;
    lightGo->transform()->SetEulerAngles({0, 0, 0});
    const int half = centre();
    EXPECT_GT(front, 150);
    EXPECT_LT(front, 255);
    EXPECT_EQ(behind, 0);
    // Half the intensity gives half the brightness within rounding: a front value of 204 would
    // accept 99 to 105. This holds only while front stays below 255, as checked above.
    EXPECT_NEAR(half, front / 2, 3);
}

TEST_F(SceneRenderTest, RendererMaterialsAreCopiedOnceAndOnlyForThatRenderer) {
    auto shared = Flat({1, 0, 0, 1});
    auto* a = AddObject(PrimitiveType::Cube, {0, 0, 0}, shared);
    auto* b = AddObject(PrimitiveType::Cube, {0, 0, 0}, shared);
    EXPECT_EQ(a->sharedMaterial(), shared);
    // The first material() call gives this renderer its own copy; sharedMaterial() on b still
    // returns the original. Changing the copy therefore recolours a alone.
    auto own = a->material();
    EXPECT_NE(own, shared);
    EXPECT_EQ(a->material(), own);  // the same copy on every later call
    own->SetColor(Color(0, 1, 0, 1));
    EXPECT_EQ(shared->color(), Color(1, 0, 0, 1));
    EXPECT_EQ(b->sharedMaterial(), shared);
    // Assigned lists are kept as given, so saving and restoring a list returns the same objects.
    const auto saved = a->materials();
    // A different list goes in between, so the restore has something to undo.
    a->SetMaterials({Flat({0, 0, 1, 1})});
    a->SetMaterials(saved);
    EXPECT_EQ(a->materials(), saved);
    // Bounds follow the object: a unit cube moved to x = 2.
    a->transform()->SetPosition({2, 0, 0});
    // No engine step has run since the move, so the bounds must come from the current transform
    // and not from the last frame.
    EXPECT_NEAR(a->bounds().center.x, 2, 1e-5);
    EXPECT_NEAR(a->bounds().size().y, 1, 1e-5);
}

TEST_F(SceneRenderTest, OverlaysDrawAfterCamerasInTheirOrder) {
    AddCamera({0, 0, -3})->backgroundColor = Color(0, 0, 1, 1);
    std::vector<int> order;
    auto ui = std::make_shared<Material>("UI/Default");
    // Registered in the reverse of the expected order, so the result can only come from the
    // overlay_order values.
    rs->AddOverlay(overlay_order::kConsole, [&](gfx::Device&) { order.push_back(2); });
    rs->AddOverlay(overlay_order::kUI, [&](gfx::Device& dev) {
        order.push_back(1);
        // Pixel space, origin bottom-left: the lower-left 16 x 16 pixels go white.
        const gfx::UIVertex v[4] = {{{0, 0, 0}}, {{16, 0, 0}}, {{16, 16, 0}}, {{0, 16, 0}}};
        // Two triangles sharing the diagonal from corner 0 to corner 2 make up the square.
        const std::uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
        dev.DrawGeometry(v, idx, *ui);
    });
    const int screen = rs->AddOverlay(overlay_order::kScreen, [&](gfx::Device&) { order.push_back(0); });
    engine.Step(1 / 60.0f);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    const PixelImage img = ReadScreen();
    EXPECT_EQ(At(img, 4, 4), glm::ivec4(255, 255, 255, 255));
    EXPECT_EQ(At(img, 40, 40), glm::ivec4(0, 0, 255, 255));
    rs->RemoveOverlay(screen);
    // The lambdas keep appending to the same vector, so the first frame's entries have to go
    // before the second is compared.
    order.clear();
    engine.Step(1 / 60.0f);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(SceneRenderTest, ScreenshotIsWrittenAfterTheRequestedFrame) {
    AddCamera({0, 0, -3})->backgroundColor = Color(1, 0, 0, 1);
    testing_support::TempDir scratch("scene-shot");
    const auto dir = scratch / "shots";  // made by the screenshot
    const auto path = dir / "frame.png";
    int calls = 0;
    bool written = false;
    // The count is in frames: with 3, two steps leave no file and the third writes it. The
    // callback must run once, which the fourth step below confirms.
    rs->RequestScreenshot(path, 3, [&](bool ok) {
        ++calls;
        written = ok;
    });
    engine.Step(1 / 60.0f);
    engine.Step(1 / 60.0f);
    EXPECT_FALSE(std::filesystem::exists(path));
    engine.Step(1 / 60.0f);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(written);
    const PixelImage img = ReadPng(path);
    EXPECT_EQ(img.width, kSize);
    EXPECT_EQ(At(img, 10, 10), glm::ivec4(255, 0, 0, 255));
    engine.Step(1 / 60.0f);
    EXPECT_EQ(calls, 1);

    // A path that cannot be written is reported, not claimed as done.
    std::ofstream(dir / "file") << "x";
    log::Capture cap;
    // The parent of this path is a regular file, so no folder can be made there. Since written is
    // still true from the first shot, reading false also proves that the callback ran.
    rs->RequestScreenshot(dir / "file" / "frame.png", 1, [&](bool ok) { written = ok; });
    engine.Step(1 / 60.0f);
    EXPECT_FALSE(written);
    EXPECT_TRUE(cap.Contains(log::Level::Error, "screenshot failed"));
}

TEST_F(SceneRenderTest, WindowEventsPauseResumeAndQuitTheEngine) {
    struct Case {
        Uint32 event;
        bool paused, quit;
    } cases[] = {{SDL_APP_DIDENTERBACKGROUND, true, false},
                 {SDL_APP_DIDENTERFOREGROUND, false, false},
                 {SDL_QUIT, false, true}};
    // The cases build on each other: the second event lifts the pause set by the first. Step must
    // therefore go on handling window events while paused, or the engine could not resume.
    for (const auto& c : cases) {
        SDL_Event e{};
        e.type = c.event;
        // SDL copies the event into its queue, so the local variable may go; the following step
        // picks it up.
        SDL_PushEvent(&e);
        engine.Step(1 / 60.0f);
        EXPECT_EQ(engine.paused(), c.paused) << c.event;
        EXPECT_EQ(engine.quitRequested(), c.quit) << c.event;
    }
}

TEST_F(SceneRenderTest, ScreenPointRayOfTheMainCamera) {
    EXPECT_EQ(Camera::main(), nullptr);
    auto* cam = AddCamera({0, 10, 0}, "Main Camera");
    // The tag is set on the game object after the camera was added, and Camera::main() has to find
    // it from then on.
    cam->gameObject()->tag = "MainCamera";
    cam->transform()->SetEulerAngles({90, 0, 0});  // looking straight down
    ASSERT_EQ(Camera::main(), cam);
    const Ray centre = cam->ScreenPointToRay({kSize / 2.0f, kSize / 2.0f, 0});
    EXPECT_NEAR(glm::distance(centre.direction, glm::vec3(0, -1, 0)), 0, 1e-4);
    // The ray starts on the near plane, not at the camera: looking down from y = 10, that is
    // nearClipPlane lower.
    EXPECT_NEAR(centre.origin.y, 10 - cam->nearClipPlane, 1e-3);
    // The top edge of the screen leans towards +z (the camera's up after the tilt).
    const Ray top = cam->ScreenPointToRay({kSize / 2.0f, float(kSize), 0});
    // For a unit direction, -y is the cosine of the angle from straight down. The top edge is 30
    // degrees off the axis, so the camera's default vertical field of view is 60.
    EXPECT_NEAR(glm::degrees(std::acos(-top.direction.y)), 30, 0.01);
    EXPECT_GT(top.direction.z, 0);
    cam->gameObject()->SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(SceneRenderTest, SkinnedMeshFollowsItsBones) {
    auto* go = scene->CreateGameObject("Skinned");
    auto* boneGo = scene->CreateGameObject("Bone");
    auto* smr = go->AddComponent<SkinnedMeshRenderer>();
    auto mesh = Mesh::CreatePrimitive(PrimitiveType::Cube);
    std::vector<BoneWeight> w(mesh->vertices().size());
    // The whole weight goes to the first influence, so each vertex follows the single bone rigidly
    // and the cube keeps its shape.
    for (auto& bw : w) bw.weight = {1, 0, 0, 0};
    mesh->SetBoneWeights(w);
    // An identity bind pose means the mesh was bound with the bone at the origin, so the bone's
    // movement carries over to the vertices unchanged.
    mesh->SetBindposes({glm::mat4(1)});
    smr->sharedMesh = mesh;
    smr->bones = {Ref<Transform>(boneGo->transform())};
    smr->SetSharedMaterial(Flat({1, 1, 1, 1}));
    AddCamera({0, 0, -5})->backgroundColor = colors::kBlack;
    // Only the bone moves; the renderer's own object stays at the origin. Bounds taken from that
    // object would stay centred on 0.
    boneGo->transform()->SetPosition({1.5f, 0, 0});
    engine.Step(1 / 60.0f);
    EXPECT_NEAR(smr->bounds().center.x, 1.5f, 1e-4);
    const PixelImage img = ReadScreen();
    // Moved right of the centre: the centre is empty, the bone's side is white.
    EXPECT_EQ(At(img, 32, 32), glm::ivec4(0, 0, 0, 255));
    // The cube spans x = 1 to 2 and its front face is 4.5 away, where a unit covers about 12.3
    // pixels. Pixel 44, centred 12.5 right of the middle, falls just inside its left edge.
    EXPECT_EQ(At(img, 32 + 12, 32), glm::ivec4(255, 255, 255, 255));
}

}  // namespace
}  // namespace engine
