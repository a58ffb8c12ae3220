// Real frames through the software rasteriser: what the low-level draw API puts on screen.
#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/render/camera_math.h"
#include "engine/render/gl.h"
#include "engine/render/image_io.h"
#include "tests/engine/render/gl_fixture.h"
#include "tests/engine/render/golden.h"
#include "tests/support/temp_dir.h"

namespace engine::test {
namespace {

const glm::vec3 kEye(0, 0, -3);

// A camera 3 units in front of the origin looking along +z, a light from the upper left front.
void LookAtOrigin(gfx::Device& dev, float aspect = 1) {
    gfx::ViewParams v;
    v.view = ViewMatrix(kEye, glm::quat(1, 0, 0, 0));
    v.projection = PerspectiveMatrix(60, aspect, 0.3f, 100);
    v.cameraPosition = kEye;
    dev.SetView(v);
    gfx::LightParams l;
    l.directionToLight = glm::normalize(glm::vec3(-0.5f, 1, -0.7f));
    dev.SetLight(l);
}

PixelImage Frame(gfx::Device& dev) {
    return PixelImage{dev.targetWidth(), dev.targetHeight(),
                      dev.ReadPixels(0, 0, dev.targetWidth(), dev.targetHeight())};
}

glm::ivec4 PixelAt(const PixelImage& img, int x, int y) {
    const auto* p = &img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

glm::mat4 Turned() {
    return glm::mat4_cast(Euler({-30, 40, 0}));
}

class DrawTest : public GlTest {};

TEST_F(DrawTest, UnlitColorFillsExactlyTheProjectedSquare) {
    auto& dev = device();
    dev.SetRenderTarget(nullptr);
    dev.Clear(true, true, colors::kBlack);
    LookAtOrigin(dev);
    auto quad = Mesh::CreatePrimitive(PrimitiveType::Quad);
    Material m("Unlit/Color");
    m.SetColor(Color(1, 0, 0, 1));
    ASSERT_TRUE(dev.DrawMesh(*quad, 0, m, glm::mat4(1)));
    const PixelImage img = Frame(dev);
    // A unit quad 3 units away under a 60 degree view spans 1 / (2 * 3 * tan 30) of the frame.
    const float half = 0.5f / (3 * std::tan(glm::radians(30.0f))) * kFrameSize / 2;
    EXPECT_EQ(PixelAt(img, 32, 32), glm::ivec4(255, 0, 0, 255));
    EXPECT_EQ(PixelAt(img, 32 + int(half) - 2, 32), glm::ivec4(255, 0, 0, 255));
    EXPECT_EQ(PixelAt(img, 32 + int(half) + 2, 32), glm::ivec4(0, 0, 0, 255));
    EXPECT_EQ(dev.stats().drawCalls > 0, true);
}

TEST_F(DrawTest, QuadSeenFromBehindIsCulled) {
    auto& dev = device();
    dev.SetRenderTarget(nullptr);
    dev.Clear(true, true, colors::kBlack);
    LookAtOrigin(dev);
    auto quad = Mesh::CreatePrimitive(PrimitiveType::Quad);
    Material m("Unlit/Color");
    dev.DrawMesh(*quad, 0, m, glm::mat4_cast(Euler({0, 180, 0})));
    EXPECT_EQ(PixelAt(Frame(dev), 32, 32), glm::ivec4(0, 0, 0, 255));
}

TEST_F(DrawTest, LitCubeMatchesReference) {
    auto& dev = device();
    dev.SetRenderTarget(nullptr);
    dev.Clear(true, true, Color(0.1f, 0.1f, 0.15f, 1));
    LookAtOrigin(dev);
    auto cube = Mesh::CreatePrimitive(PrimitiveType::Cube);
    Material m("Standard");
    m.SetColor(Color(0.9f, 0.5f, 0.2f, 1));
    ASSERT_TRUE(dev.DrawMesh(*cube, 0, m, Turned()));
    EXPECT_TRUE(MatchesGolden(Frame(dev), "engine/render", "lit_cube"));
}

TEST_F(DrawTest, HighlightShaderDrawsOutlineAndGlow) {
    auto& dev = device();
    dev.SetRenderTarget(nullptr);
    LookAtOrigin(dev);
    auto sphere = Mesh::CreatePrimitive(PrimitiveType::Sphere);
    Material plain("Standard");
    Material select("Custom/VokSelect");
    // Wide enough to show on a 64-pixel frame: the width is relative to the screen height.
    select.SetFloat(Shader::PropertyToID("_OutlineWidth"), 1.0f);
    select.SetColor(Shader::PropertyToID("_OutlineColor"), Color(1, 0.682353f, 0.01568628f, 1));
    select.SetColor(Shader::PropertyToID("_LightColor"), Color(1, 0.5960785f, 0.07058824f, 0.2705882f));
    select.SetColor(Shader::PropertyToID("_MaskColor"), Color(1, 0.6422036f, 0.03529412f, 0.6039216f));

    dev.Clear(true, true, colors::kBlack);
    dev.DrawMesh(*sphere, 0, plain, glm::mat4(1));
    const PixelImage before = Frame(dev);
    dev.Clear(true, true, colors::kBlack);
    dev.DrawMesh(*sphere, 0, select, glm::mat4(1));
    const PixelImage after = Frame(dev);

    // Just outside the sphere's silhouette: background before, outline colour after.
    const float r = 0.5f / (3 * std::tan(glm::radians(30.0f))) * kFrameSize / 2;
    const int edge = 32 + int(std::ceil(r)) + 1;
    EXPECT_EQ(PixelAt(before, edge, 32), glm::ivec4(0, 0, 0, 255));
    EXPECT_EQ(PixelAt(after, edge, 32), glm::ivec4(255, 174, 4, 255));
    // The body glows warmer than the plain lit sphere.
    EXPECT_GT(PixelAt(after, 32, 32).r, PixelAt(before, 32, 32).r);
    EXPECT_TRUE(MatchesGolden(after, "engine/render", "highlight_sphere"));
}

TEST_F(DrawTest, RenderTextureKeepsDepthOrderOnlyWithDepthBuffer) {
    auto& dev = device();
    auto quad = Mesh::CreatePrimitive(PrimitiveType::Quad);
    Material nearM("Unlit/Color"), farM("Unlit/Color");
    nearM.SetColor(Color(0, 1, 0, 1));
    farM.SetColor(Color(0, 0, 1, 1));
    struct Case {
        int depth;
        glm::ivec4 centre;  // near quad drawn first, far one second
    };
    for (const Case c : {Case{4, {0, 255, 0, 255}}, Case{24, {0, 255, 0, 255}}, Case{0, {0, 0, 255, 255}}}) {
        SCOPED_TRACE(c.depth);
        RenderTexture rt(32, 32, c.depth);
        dev.SetRenderTarget(&rt);
        EXPECT_EQ(dev.targetWidth(), 32);
        dev.Clear(true, true, colors::kBlack);
        LookAtOrigin(dev);
        dev.DrawMesh(*quad, 0, nearM, glm::translate(glm::mat4(1), glm::vec3(0, 0, -0.5f)));
        dev.DrawMesh(*quad, 0, farM, glm::translate(glm::mat4(1), glm::vec3(0, 0, 0.5f)));
        const auto px = rt.ReadPixels();
        const auto* centre = &px[(16 * 32 + 16) * 4];
        EXPECT_EQ(glm::ivec4(centre[0], centre[1], centre[2], centre[3]), c.centre);
        dev.SetRenderTarget(nullptr);
    }
}

TEST_F(DrawTest, RenderTextureCanBeSampledAsTexture) {
    auto& dev = device();
    auto quad = Mesh::CreatePrimitive(PrimitiveType::Quad);
    auto rt = std::make_shared<RenderTexture>(16, 16, 0);
    dev.SetRenderTarget(rt.get());
    dev.Clear(true, false, Color(1, 1, 0, 1));
    dev.SetRenderTarget(nullptr);
    dev.Clear(true, true, colors::kBlack);
    LookAtOrigin(dev);
    Material m("Unlit/Texture");
    m.SetMainTexture(rt);
    dev.DrawMesh(*quad, 0, m, glm::mat4(1));
    EXPECT_EQ(PixelAt(Frame(dev), 32, 32), glm::ivec4(255, 255, 0, 255));
}

TEST_F(DrawTest, BrokenShaderLogsOnceAndDrawsNothing) {
    auto& dev = device();
    ShaderPass bad;
    bad.vertex = "void main() { gl_Position = vec4(0); }";
    bad.fragment = "this is not glsl";
    auto shader = std::make_shared<Shader>("Test/Broken", std::vector{bad});
    Material m(shader);
    auto quad = Mesh::CreatePrimitive(PrimitiveType::Quad);
    log::Capture cap;
    EXPECT_FALSE(dev.DrawMesh(*quad, 0, m, glm::mat4(1)));
    EXPECT_FALSE(dev.DrawMesh(*quad, 0, m, glm::mat4(1)));
    EXPECT_EQ(cap.Count("Test/Broken"), 1u);
}

TEST_F(DrawTest, TextOutlineAppearsOnlyWithKeyword) {
    auto& dev = device();
    // A round glyph as a distance field: 0.5 at radius 8, rising inwards, falling outwards.
    auto sdf = std::make_shared<Texture2D>(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const float d = std::hypot(x + 0.5f - 16, y + 0.5f - 16);
            sdf->SetPixel(x, y, Color(1, 1, 1, std::clamp(0.5f + (8 - d) / 16, 0.0f, 1.0f)));
        }
    Material text("UI/Text");
    text.SetMainTexture(sdf);
    text.SetColor(Color(1, 1, 1, 1));
    text.SetColor("_OutlineColor", Color(1, 0, 0, 1));
    text.SetFloat(Shader::PropertyToID("_OutlineWidth"), 0.5f);
    // The glyph quad covers the whole 64 x 64 frame in pixel space.
    const gfx::UIVertex quad[4] = {{{0, 0, 0}, {0, 0}, Color(1)},
                                   {{64, 0, 0}, {1, 0}, Color(1)},
                                   {{64, 64, 0}, {1, 1}, Color(1)},
                                   {{0, 64, 0}, {0, 1}, Color(1)}};
    const std::uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
    gfx::ViewParams v;
    v.projection = glm::orthoLH_NO(0.0f, 64.0f, 0.0f, 64.0f, -1.0f, 1.0f);
    auto draw = [&] {
        dev.SetRenderTarget(nullptr);
        dev.SetView(v);
        dev.Clear(true, true, colors::kBlack);
        dev.DrawGeometry(quad, idx, text);
        return Frame(dev);
    };
    // Radius 8 texels = 16 pixels: the face ends there; the outline of width 0.5 reaches 4 texels on.
    const PixelImage plain = draw();
    EXPECT_EQ(PixelAt(plain, 32, 32), glm::ivec4(255, 255, 255, 255));
    EXPECT_EQ(PixelAt(plain, 32 + 20, 32), glm::ivec4(0, 0, 0, 255));
    text.EnableKeyword("OUTLINE_ON");
    const PixelImage outlined = draw();
    EXPECT_EQ(PixelAt(outlined, 32, 32), glm::ivec4(255, 255, 255, 255));
    EXPECT_EQ(PixelAt(outlined, 32 + 20, 32), glm::ivec4(255, 0, 0, 255));
    EXPECT_EQ(PixelAt(outlined, 32 + 28, 32), glm::ivec4(0, 0, 0, 255));
    EXPECT_TRUE(MatchesGolden(outlined, "engine/render", "text_outline"));
}

TEST_F(DrawTest, ScreenshotFileHoldsTheFrameTopRowFirst) {
    auto& dev = device();
    dev.SetRenderTarget(nullptr);
    dev.Clear(true, true, colors::kBlack);
    // Red in the bottom half only.
    dev.SetScissor(glm::ivec4(0, 0, kFrameSize, kFrameSize / 2));
    dev.Clear(true, false, Color(1, 0, 0, 1));
    dev.SetScissor(std::nullopt);
    testing_support::TempDir dir("render");
    const auto path = dir / "shots" / "shot.png";  // the folder is made on the way
    SaveScreenshot(path);
    const PixelImage back = ReadPng(path);
    EXPECT_EQ(PixelAt(back, 5, 5), glm::ivec4(255, 0, 0, 255));
    EXPECT_EQ(PixelAt(back, 5, kFrameSize - 5), glm::ivec4(0, 0, 0, 255));
    // Independent of our reader: stb stores the top row first, so the file's first pixel is black.
    EXPECT_EQ(CompareImages(back, ReadScreen(), 0).maxChannelDelta, 0);
}

// What the GPU holds after each kind of change: a whole upload first, then only the rows SetPixel
// changed, and the whole texture again after a new size or new pixels.
TEST_F(DrawTest, TextureUploadsKeepTheGpuCopyEqualToThePixels) {
    device();  // a current context
    auto tex = std::make_shared<Texture2D>(16, 8, Color(0, 0, 1, 0));
    auto gpu = [&] {
        tex->NativeHandle();
        std::vector<std::uint8_t> back(static_cast<std::size_t>(tex->width()) * tex->height() * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, back.data());
        return back;
    };
    auto same = [&] { return std::ranges::equal(gpu(), tex->pixels()); };
    EXPECT_TRUE(same());
    tex->SetPixel(3, 2, Color(1, 0, 0, 1));
    tex->SetPixel(15, 5, Color(0, 1, 0, 1));
    tex->SetPixel(16, 7, Color(1, 1, 1, 1));  // outside: no change
    tex->Apply();
    EXPECT_TRUE(same());
    tex->SetPixel(0, 7, Color(1, 1, 0, 1));  // the top row
    EXPECT_TRUE(same());
    tex->Apply();  // no change since: nothing to take
    EXPECT_TRUE(same());
    tex->Reinitialize(4, 4);
    tex->SetPixel(1, 1, Color(0, 0, 0, 1));
    EXPECT_TRUE(same());
    std::vector<std::uint8_t> grey(4 * 4 * 4, 128);
    tex->SetPixels(grey);
    EXPECT_TRUE(same());
}

// Objects made under one device must survive the next one (tests and the app may reopen windows).
TEST(DeviceLifetimeTest, ResourcesOutliveTheirDevice) {
    auto& ctx = GlContext::Get();
    auto quad = Mesh::CreatePrimitive(PrimitiveType::Quad);
    auto tex = std::make_shared<Texture2D>(1, 1);
    tex->SetPixel(0, 0, Color(0, 1, 1, 1));
    Material m("Unlit/Texture");
    m.SetMainTexture(tex);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ctx.Open();
        auto& dev = *ctx.device;
        dev.Clear(true, true, colors::kBlack);
        LookAtOrigin(dev);
        EXPECT_TRUE(dev.DrawMesh(*quad, 0, m, glm::mat4(1)));
        EXPECT_EQ(PixelAt(Frame(dev), 32, 32), glm::ivec4(0, 255, 255, 255));
    }
}

}  // namespace
}  // namespace engine::test
