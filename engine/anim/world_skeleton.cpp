#include "engine/anim/world_skeleton.h"

#include "engine/core/transform.h"
#include "engine/render/shader.h"

namespace engine {
namespace {

// Textured, vertex-coloured quads that test depth but do not write it, in the transparent queue.
std::shared_ptr<Shader> SkeletonShader() {
    static const char* kName = "Skeleton/Default";
    if (auto s = Shader::Find(kName)) return s;
    ShaderPass p;
    p.vertex = R"(
layout(location = 0) in vec3 a_Position;
layout(location = 2) in vec2 a_UV;
layout(location = 3) in vec4 a_Color;
uniform mat4 vok_ObjectToWorld;
uniform mat4 vok_MatrixVP;
out vec2 v_UV;
out vec4 v_Color;
void main() {
    v_UV = a_UV;
    v_Color = a_Color;
    gl_Position = vok_MatrixVP * (vok_ObjectToWorld * vec4(a_Position, 1.0));
}
)";
    p.fragment = R"(
in vec2 v_UV;
in vec4 v_Color;
out vec4 o_Color;
uniform sampler2D _MainTex;
uniform vec4 _Color;
void main() { o_Color = texture(_MainTex, v_UV) * v_Color * _Color; }
)";
    p.cull = CullMode::Off;
    p.blend = BlendMode::Alpha;
    p.depthWrite = false;
    auto shader = std::make_shared<Shader>(
        kName, std::vector{p},
        std::vector<ShaderProperty>{{"_MainTex", ShaderProperty::Kind::Texture, Vector4(0), false},
                                    {"_Color", ShaderProperty::Kind::Color, Vector4(1), false}},
        std::vector<std::string>{}, render_queue::kTransparent);
    Shader::Register(shader);
    return shader;
}

}  // namespace

void WorldSkeleton::SetSkeleton(std::shared_ptr<SkeletonData> data) {
    player_.SetData(std::move(data));
    material_.reset();
}

void WorldSkeleton::Build() {
    vertices_.clear();
    indices_.clear();
    player_.ForEachQuad([&](const Vector2* c, const Vector4& uv, const Color& color) {
        const auto base = static_cast<std::uint32_t>(vertices_.size());
        const Vector2 uvs[4] = {{uv.x, uv.y}, {uv.z, uv.y}, {uv.z, uv.w}, {uv.x, uv.w}};
        for (int i = 0; i < 4; ++i) vertices_.push_back({Vector3(c[i] * scale, 0), uvs[i], color});
        for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices_.push_back(base + i);
    });
}

Bounds WorldSkeleton::bounds() const {
    // From the current pose, not the quads of the last draw: culling asks before the first one.
    const glm::mat4 m = transform()->localToWorldMatrix();
    Bounds local;
    bool any = false;
    player_.ForEachQuad([&](const Vector2* c, const Vector4&, const Color&) {
        for (int i = 0; i < 4; ++i) {
            const Vector3 p(c[i] * scale, 0);
            if (any) {
                local.Encapsulate(p);
            } else {
                local = Bounds(p, Vector3(0));
                any = true;
            }
        }
    });
    return any ? local.Transformed(m) : Bounds(Vector3(m[3]), Vector3(0));
}

void WorldSkeleton::Draw(gfx::Device& device) {
    Build();
    if (indices_.empty()) return;
    std::shared_ptr<Material> m = sharedMaterial();
    if (!m) {
        if (!material_) {
            material_ = std::make_shared<Material>(SkeletonShader());
            material_->SetName(player_.data()->Name() + " skeleton material");
            material_->SetMainTexture(player_.data()->texture());
        }
        m = material_;
    }
    device.DrawGeometry(vertices_, indices_, *m, transform()->localToWorldMatrix());
}

}  // namespace engine
