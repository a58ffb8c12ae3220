// Materials, shaders, meshes and camera maths on the CPU side: no window needed.
#include <cmath>

#include <gtest/gtest.h>

#include "engine/core/transform.h"
#include "engine/render/camera_math.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace engine {
namespace {

TEST(PropertyIdTest, SameNameSameIdDifferentNamesDiffer) {
    const int a = PropertyToID("_OutlineWidth");
    EXPECT_EQ(Shader::PropertyToID("_OutlineWidth"), a);
    EXPECT_NE(PropertyToID("_OutlineColor"), a);
    // Zero stays free: even the empty name gets a nonzero id, and reading id 0 back gives an empty
    // string.
    EXPECT_NE(PropertyToID(""), 0);
    EXPECT_EQ(PropertyName(a), "_OutlineWidth");
    EXPECT_EQ(PropertyName(0), "");
}

TEST(ShaderTest, BuiltinsAreFoundByNameWithTheirProperties) {
    struct Case {
        const char* shader;
        std::vector<const char*> properties;
    } cases[] = {
        {"Standard", {"_Color", "_MainTex"}},
        {"Unlit/Color", {"_Color"}},
        {"Unlit/Texture", {"_MainTex", "_Color"}},
        {"Custom/VokSelect", {"_OutlineWidth", "_OutlineColor", "_LightColor", "_MaskColor", "_MaskTex"}},
        {"UI/Default", {"_MainTex", "_Color"}},
        {"UI/Text", {"_MainTex", "_OutlineWidth", "_OutlineColor"}},
    };
    for (const auto& c : cases) {
        auto s = Shader::Find(c.shader);
        // Stops the whole test at the first missing shader, because the next lines dereference s.
        ASSERT_TRUE(s) << c.shader;
        EXPECT_EQ(s->Name(), c.shader);
        for (auto* p : c.properties) EXPECT_TRUE(s->HasProperty(PropertyToID(p))) << c.shader << " " << p;
    }
    EXPECT_TRUE(Shader::Find("UI/Text")->SupportsKeyword("OUTLINE_ON"));
    EXPECT_EQ(Shader::Find("No/Such"), nullptr);
    // An unknown name throws here, whereas Shader::Find answers null, so code that may meet a
    // missing shader can look it up first.
    EXPECT_THROW(Material("No/Such"), std::invalid_argument);
}

TEST(MaterialTest, CopiesAreIndependentAndKeepEveryValue) {
    auto tex = std::make_shared<Texture2D>(2, 2);
    Material a("Standard");
    a.SetName("Body");
    a.SetColor(Color(1, 0, 0, 1));
    a.SetFloat("_Glow", 2);
    a.SetMainTexture(tex);
    a.EnableKeyword("FOO");
    a.SetRenderQueue(2500);

    Material b(a);
    EXPECT_EQ(b.Name(), "Body");
    // Shader and texture are compared as pointers: the copy refers to the same objects, while its
    // colours, floats and keywords are its own.
    EXPECT_EQ(b.shader(), a.shader());
    EXPECT_EQ(b.color(), Color(1, 0, 0, 1));
    EXPECT_EQ(b.GetFloat("_Glow"), 2);
    EXPECT_EQ(b.mainTexture(), tex);
    EXPECT_TRUE(b.IsKeywordEnabled("FOO"));
    EXPECT_EQ(b.renderQueue(), 2500);

    // Only b changes from here on. If the two shared their value storage, a would turn blue and
    // lose FOO as well.
    b.SetColor(Color(0, 0, 1, 1));
    b.DisableKeyword("FOO");
    EXPECT_EQ(a.color(), Color(1, 0, 0, 1));
    EXPECT_TRUE(a.IsKeywordEnabled("FOO"));
}

TEST(MaterialTest, UnsetValuesReadAsShaderDefaultsAndSurviveShaderChange) {
    Material m("Custom/VokSelect");
    // Nothing has been set on m yet, so this number is the shader's own default.
    EXPECT_FLOAT_EQ(m.GetFloat("_OutlineWidth"), 0.1f);
    EXPECT_EQ(m.color(), Color(1));
    EXPECT_FALSE(m.HasProperty("_Nothing"));
    m.SetColor("_MaskColor", Color(0.5f));
    m.SetShader(Shader::Find("Unlit/Color"));
    EXPECT_EQ(m.GetColor("_MaskColor"), Color(0.5f));  // kept for a later switch back
    // Neither material was given a queue, so the value follows the shader: geometry for
    // Unlit/Color, transparent for UI/Default.
    EXPECT_EQ(m.renderQueue(), render_queue::kGeometry);
    EXPECT_EQ(Material("UI/Default").renderQueue(), render_queue::kTransparent);
}

TEST(MeshTest, PrimitivesHaveTheirSizesAndOutwardFacingTriangles) {
    struct Case {
        PrimitiveType type;
        glm::vec3 size;
        // Chooses how "outward" is judged below. The torus is not convex: triangles on the inner
        // side of its ring face the centre, so measuring from the centre would wrongly count them
        // as inward.
        bool convex;
    } cases[] = {
        {PrimitiveType::Cube, {1, 1, 1}, true},     {PrimitiveType::Sphere, {1, 1, 1}, true},
        {PrimitiveType::Capsule, {1, 2, 1}, true},  {PrimitiveType::Cylinder, {1, 2, 1}, true},
        {PrimitiveType::Cone, {1, 1, 1}, true},     {PrimitiveType::Torus, {1, 0.3f, 1}, false},
        {PrimitiveType::Plane, {10, 0, 10}, false}, {PrimitiveType::Quad, {1, 1, 0}, false},
    };
    for (const auto& c : cases) {
        auto m = Mesh::CreatePrimitive(c.type);
        SCOPED_TRACE(m->Name());
        const glm::vec3 s = m->bounds().size();
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(s[i], c.size[i], 1e-3);
        EXPECT_NEAR(glm::length(m->bounds().center), 0, 1e-4);
        const auto& v = m->vertices();
        const auto& t = m->GetTriangles(0);
        // An empty list would skip the loop below and leave inward at 0, passing without having
        // checked a triangle.
        ASSERT_FALSE(t.empty());
        ASSERT_EQ(m->normals().size(), v.size());
        ASSERT_EQ(m->uv().size(), v.size());
        int inward = 0;
        for (std::size_t i = 0; i < t.size(); i += 3) {
            const glm::vec3 a = v[t[i]], b = v[t[i + 1]], cc = v[t[i + 2]];
            // The winding order decides the sign. For example a = (0,0,0), b = (0,1,0), cc =
            // (1,0,0) gives (0,0,-1), a triangle facing -z; swapping b and cc turns it round.
            const glm::vec3 f = glm::cross(b - a, cc - a);
            // Convex shapes: front faces point away from the centre; flat ones: along their normal.
            const glm::vec3 out = c.convex ? (a + b + cc) / 3.0f : m->normals()[t[i]];
            // Zero counts as a failure too, so a triangle with no area, whose cross product is
            // zero, is caught along with the reversed ones.
            if (glm::dot(f, out) <= 0) ++inward;
        }
        EXPECT_EQ(inward, 0);
    }
}

TEST(MeshTest, RejectsTrianglesThatNameMissingVertices) {
    Mesh m;
    m.SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    // Three vertices allow indices 0 to 2, so 3 is one too far. The next calls fail for other
    // reasons: two indices make no triangle, submesh 1 does not exist, and one normal cannot serve
    // three vertices.
    EXPECT_THROW(m.SetTriangles({0, 1, 3}), std::out_of_range);
    EXPECT_THROW(m.SetTriangles({0, 1}), std::invalid_argument);
    EXPECT_THROW(m.SetTriangles({0, 1, 2}, 1), std::out_of_range);
    EXPECT_THROW(m.SetNormals({{0, 0, 1}}), std::invalid_argument);
    // A valid list has to be in place first, or the empty result after shrinking would prove
    // nothing.
    m.SetTriangles({0, 1, 2});
    // Shrinking the vertex list drops triangles that would point past it.
    m.SetVertices({{0, 0, 0}});
    EXPECT_TRUE(m.GetTriangles(0).empty());
}

TEST(CameraMathTest, ScreenPointRaysFollowTheViewFrustum) {
    const glm::vec3 eye(1, 2, -10);
    const glm::quat rot = Euler({0, 90, 0});  // looking along +x
    const glm::mat4 view = ViewMatrix(eye, rot);
    // The 60 degrees are vertical and the aspect 0.5 matches 1080 / 2160. The top edge is
    // therefore at slope tan 30 = 0.577 and the right edge at half that, 0.289, as the cases
    // expect.
    const glm::mat4 proj = PerspectiveMatrix(60, 0.5f, 0.3f, 1000);
    const PixelRect vp{0, 0, 1080, 2160};
    struct Case {
        glm::vec2 pixel;
        glm::vec3 direction;  // in camera frame
    } cases[] = {
        {{540, 1080}, {0, 0, 1}},
        {{540, 2160}, glm::normalize(glm::vec3(0, std::tan(glm::radians(30.0f)), 1))},
        {{540, 0}, glm::normalize(glm::vec3(0, -std::tan(glm::radians(30.0f)), 1))},
        {{1080, 1080}, glm::normalize(glm::vec3(0.5f * std::tan(glm::radians(30.0f)), 0, 1))},
    };
    for (const auto& c : cases) {
        const Ray r = ScreenPointToRay(c.pixel, vp, view, proj);
        const glm::vec3 expect = rot * c.direction;
        EXPECT_NEAR(glm::distance(r.direction, expect), 0, 1e-4) << c.pixel.x << "," << c.pixel.y;
        // The ray starts on the near plane.
        EXPECT_NEAR(glm::dot(r.origin - eye, rot * glm::vec3(0, 0, 1)), 0.3f, 1e-3);
        // Round trip: a point 50 units along the ray must project back to the pixel it came from,
        // which ties the two functions to the same view, projection and pixel origin.
        const glm::vec3 back = WorldToScreenPoint(r.GetPoint(50), vp, view, proj);
        EXPECT_NEAR(back.x, c.pixel.x, 0.05);
        EXPECT_NEAR(back.y, c.pixel.y, 0.05);
    }
}

}  // namespace
}  // namespace engine
