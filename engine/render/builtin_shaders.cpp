// The engine's built-in shaders. Every program sees the same engine uniforms:
//   vok_ObjectToWorld, vok_WorldToObject, vok_MatrixV, vok_MatrixP, vok_MatrixVP (mat4),
//   vok_LightDir (vec3, world direction towards the light), vok_LightColor (rgb x intensity),
//   vok_Ambient (vec4), vok_CameraPos (vec3), vok_ScreenParams (width, height, 1/width, 1/height),
//   vok_SkinJoints (int, 0 when the draw is not skinned) and vok_Joints (mat4 array),
// and the vertex attributes 0 position, 1 normal, 2 uv, 3 colour, 4 joint indices, 5 joint weights.
// The 3D vertex shaders take positions and normals through vok_SkinPosition and vok_SkinNormal, so that
// every material draws a skinned mesh bent by its joints.
#include <memory>
#include <vector>

#include "engine/render/shader.h"

namespace engine {
namespace {

using Kind = ShaderProperty::Kind;

constexpr const char* kCommonVertex = R"(
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 2) in vec2 a_UV;
layout(location = 3) in vec4 a_Color;
layout(location = 4) in vec4 a_Joints;
layout(location = 5) in vec4 a_Weights;
uniform mat4 vok_ObjectToWorld;
uniform mat4 vok_WorldToObject;
uniform mat4 vok_MatrixVP;
uniform int vok_SkinJoints;
uniform mat4 vok_Joints[VOK_MAX_JOINTS];
// The weighted joint matrices of this vertex; a joint index past the draw's joints is held to the last.
mat4 vok_SkinMatrix() {
    float total = a_Weights.x + a_Weights.y + a_Weights.z + a_Weights.w;
    if (vok_SkinJoints <= 0 || total <= 0.0) return mat4(1.0);
    ivec4 j = clamp(ivec4(a_Joints + 0.5), ivec4(0), ivec4(vok_SkinJoints - 1));
    return (vok_Joints[j.x] * a_Weights.x + vok_Joints[j.y] * a_Weights.y + vok_Joints[j.z] * a_Weights.z +
            vok_Joints[j.w] * a_Weights.w) / total;
}
vec4 vok_SkinPosition(mat4 skin) { return skin * vec4(a_Position, 1.0); }
vec3 vok_SkinNormal(mat4 skin) { return mat3(skin) * a_Normal; }
)";

constexpr const char* kLitVertex = R"(
out vec3 v_Normal;
out vec2 v_UV;
out vec3 v_World;
void main() {
    mat4 skin = vok_SkinMatrix();
    vec4 world = vok_ObjectToWorld * vok_SkinPosition(skin);
    v_World = world.xyz;
    // The inverse transpose keeps normals perpendicular under non-uniform scale.
    v_Normal = normalize(transpose(mat3(vok_WorldToObject)) * vok_SkinNormal(skin));
    v_UV = a_UV;
    gl_Position = vok_MatrixVP * world;
}
)";

constexpr const char* kLitFragment = R"(
in vec3 v_Normal;
in vec2 v_UV;
in vec3 v_World;
out vec4 o_Color;
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform vec3 vok_LightDir;
uniform vec4 vok_LightColor;
uniform vec4 vok_Ambient;
uniform vec3 vok_CameraPos;
void main() {
    vec4 albedo = texture(_MainTex, v_UV) * _Color;
    vec3 n = normalize(v_Normal);
    float diffuse = max(dot(n, vok_LightDir), 0.0);
    vec3 viewDir = normalize(vok_CameraPos - v_World);
    float specular = pow(max(dot(n, normalize(vok_LightDir + viewDir)), 0.0), 32.0) * 0.15;
    vec3 rgb = albedo.rgb * (vok_Ambient.rgb + vok_LightColor.rgb * diffuse) + vok_LightColor.rgb * specular;
    o_Color = vec4(rgb, albedo.a);
}
)";

constexpr const char* kUnlitVertex = R"(
out vec2 v_UV;
void main() {
    v_UV = a_UV;
    gl_Position = vok_MatrixVP * (vok_ObjectToWorld * vok_SkinPosition(vok_SkinMatrix()));
}
)";

constexpr const char* kUnlitColorFragment = R"(
out vec4 o_Color;
uniform vec4 _Color;
void main() { o_Color = _Color; }
)";

constexpr const char* kUnlitTextureFragment = R"(
in vec2 v_UV;
out vec4 o_Color;
uniform sampler2D _MainTex;
uniform vec4 _Color;
void main() { o_Color = texture(_MainTex, v_UV) * _Color; }
)";

// Highlight, pass 1: the back faces pushed out along the normal in clip space, so the outline keeps
// the same thickness on screen whatever the object's distance.
constexpr const char* kSelectOutlineVertex = R"(
uniform float _OutlineWidth;
void main() {
    mat4 skin = vok_SkinMatrix();
    vec4 clip = vok_MatrixVP * (vok_ObjectToWorld * vok_SkinPosition(skin));
    vec3 worldNormal = normalize(transpose(mat3(vok_WorldToObject)) * vok_SkinNormal(skin));
    vec2 dir = (vok_MatrixVP * vec4(worldNormal, 0.0)).xy;
    float len = length(dir);
    if (len > 1e-5) clip.xy += dir / len * _OutlineWidth * 0.1 * clip.w;
    gl_Position = clip;
}
)";

constexpr const char* kSelectOutlineFragment = R"(
out vec4 o_Color;
uniform vec4 _OutlineColor;
void main() { o_Color = vec4(_OutlineColor.rgb, 1.0); }
)";

// Highlight, pass 2: the object lit as usual, tinted by the mask colour where the mask texture is
// bright, plus a glow of the light colour that grows towards the silhouette.
constexpr const char* kSelectBodyFragment = R"(
in vec3 v_Normal;
in vec2 v_UV;
in vec3 v_World;
out vec4 o_Color;
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform sampler2D _MaskTex;
uniform vec4 _MaskColor;
uniform vec4 _LightColor;
uniform vec3 vok_LightDir;
uniform vec4 vok_LightColor;
uniform vec4 vok_Ambient;
uniform vec3 vok_CameraPos;
void main() {
    vec4 albedo = texture(_MainTex, v_UV) * _Color;
    vec3 n = normalize(v_Normal);
    float diffuse = max(dot(n, vok_LightDir), 0.0);
    vec3 rgb = albedo.rgb * (vok_Ambient.rgb + vok_LightColor.rgb * diffuse);
    float mask = texture(_MaskTex, v_UV).r * _MaskColor.a;
    rgb = mix(rgb, rgb * _MaskColor.rgb + _MaskColor.rgb * 0.25, mask);
    float rim = 1.0 - max(dot(n, normalize(vok_CameraPos - v_World)), 0.0);
    rgb += _LightColor.rgb * _LightColor.a * (0.5 + 1.5 * rim * rim);
    o_Color = vec4(min(rgb, vec3(1.0)), albedo.a);
}
)";

constexpr const char* kUiVertex = R"(
out vec2 v_UV;
out vec4 v_Color;
void main() {
    v_UV = a_UV;
    v_Color = a_Color;
    gl_Position = vok_MatrixVP * (vok_ObjectToWorld * vec4(a_Position, 1.0));
}
)";

constexpr const char* kUiFragment = R"(
in vec2 v_UV;
in vec4 v_Color;
out vec4 o_Color;
uniform sampler2D _MainTex;
uniform vec4 _Color;
void main() { o_Color = texture(_MainTex, v_UV) * v_Color * _Color; }
)";

// Text from a signed-distance atlas: the glyph's distance lives in the alpha channel with the edge
// at 0.5 (inside above). The outline widens the shape by _OutlineWidth of the distance range and
// fills the widened band with _OutlineColor.
constexpr const char* kTextFragment = R"(
in vec2 v_UV;
in vec4 v_Color;
out vec4 o_Color;
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform float _OutlineWidth;
uniform vec4 _OutlineColor;
void main() {
    float d = texture(_MainTex, v_UV).a;
    float aa = max(fwidth(d), 1e-4);
    vec4 face = v_Color * _Color;
    float faceCover = smoothstep(0.5 - aa, 0.5 + aa, d);
#ifdef OUTLINE_ON
    float edge = 0.5 - clamp(_OutlineWidth, 0.0, 1.0) * 0.5;
    float outerCover = smoothstep(edge - aa, edge + aa, d);
    vec4 outline = vec4(_OutlineColor.rgb, _OutlineColor.a * face.a);
    vec4 c = mix(outline, face, faceCover);
    o_Color = vec4(c.rgb, c.a * outerCover);
#else
    o_Color = vec4(face.rgb, face.a * faceCover);
#endif
}
)";

std::string Vertex(const char* body) {
    return std::string(kCommonVertex) + body;
}

ShaderPass Pass(const char* vertex, const char* fragment) {
    ShaderPass p;
    p.vertex = Vertex(vertex);
    p.fragment = fragment;
    return p;
}

ShaderPass UiPass(const char* fragment) {
    ShaderPass p = Pass(kUiVertex, fragment);
    p.cull = CullMode::Off;
    p.blend = BlendMode::Alpha;
    p.depthWrite = false;
    p.depthTest = false;
    return p;
}

ShaderProperty Col(const char* name, glm::vec4 v) {
    return {name, Kind::Rgba, v, false};
}
ShaderProperty Flt(const char* name, float v) {
    return {name, Kind::Float, glm::vec4(v, 0, 0, 0), false};
}
ShaderProperty Tex(const char* name) {
    return {name, Kind::Texture, glm::vec4(0), false};
}

}  // namespace

std::vector<std::shared_ptr<Shader>> MakeBuiltinShaders() {
    std::vector<std::shared_ptr<Shader>> out;
    const glm::vec4 white(1);
    out.push_back(std::make_shared<Shader>("Standard", std::vector{Pass(kLitVertex, kLitFragment)},
                                           std::vector{Col("_Color", white), Tex("_MainTex")}));
    out.push_back(std::make_shared<Shader>("Unlit/Color",
                                           std::vector{Pass(kUnlitVertex, kUnlitColorFragment)},
                                           std::vector{Col("_Color", white)}));
    out.push_back(std::make_shared<Shader>("Unlit/Texture",
                                           std::vector{Pass(kUnlitVertex, kUnlitTextureFragment)},
                                           std::vector{Tex("_MainTex"), Col("_Color", white)}));

    ShaderPass outline = Pass(kUnlitVertex, kSelectOutlineFragment);
    outline.vertex = Vertex(kSelectOutlineVertex);
    outline.cull = CullMode::Front;
    out.push_back(std::make_shared<Shader>(
        "Custom/VokSelect", std::vector{outline, Pass(kLitVertex, kSelectBodyFragment)},
        std::vector{Col("_Color", white), Tex("_MainTex"), Flt("_OutlineWidth", 0.1f),
                    Col("_OutlineColor", glm::vec4(1, 0.68f, 0.016f, 1)), Col("_LightColor", glm::vec4(0)),
                    Col("_MaskColor", glm::vec4(0)), Tex("_MaskTex")}));

    // The user interface's look for quads in the scene (2D skeletons): hidden behind nearer objects.
    ShaderPass blended = UiPass(kUiFragment);
    blended.depthTest = true;
    out.push_back(std::make_shared<Shader>("Unlit/Transparent", std::vector{blended},
                                           std::vector{Tex("_MainTex"), Col("_Color", white)},
                                           std::vector<std::string>{}, render_queue::kTransparent));
    out.push_back(std::make_shared<Shader>("UI/Default", std::vector{UiPass(kUiFragment)},
                                           std::vector{Tex("_MainTex"), Col("_Color", white)},
                                           std::vector<std::string>{}, render_queue::kTransparent));
    out.push_back(std::make_shared<Shader>(
        "UI/Text", std::vector{UiPass(kTextFragment)},
        std::vector{Tex("_MainTex"), Col("_Color", white), Flt("_OutlineWidth", 0.0f),
                    Col("_OutlineColor", glm::vec4(0, 0, 0, 1))},
        std::vector<std::string>{"OUTLINE_ON"}, render_queue::kTransparent));
    return out;
}

}  // namespace engine
