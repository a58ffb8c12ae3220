/*
 * Stores property values by id in one map per kind and resolves reads against them. Float and
 * colour reads take the material's own value first, then the shader's property value, then zero;
 * textures and the Find methods look only at the material. The render queue follows the same
 * pattern, with the shader's queue behind the material's own.
 */
#include "engine/render/material.h"

#include <stdexcept>
#include <string>

namespace engine {

int Material::ColorId() {
    static const int id = PropertyToID("_Color");
    return id;
}

int Material::MainTexId() {
    static const int id = PropertyToID("_MainTex");
    return id;
}

Material::Material(std::shared_ptr<Shader> shader) : Object("Material"), shader_(std::move(shader)) {}

Material::Material(std::string_view shaderName) : Object("Material"), shader_(Shader::Find(shaderName)) {
    if (!shader_) throw std::invalid_argument("no shader named \"" + std::string(shaderName) + "\"");
}

// Values and keywords become independent of the source, but the shader and textures are shared
// pointers, so both materials refer to the same objects.
Material::Material(const Material& o)
    : Object(o.Name()),
      shader_(o.shader_),
      floats_(o.floats_),
      vectors_(o.vectors_),
      textures_(o.textures_),
      keywords_(o.keywords_),
      renderQueue_(o.renderQueue_) {}

Material::~Material() = default;

// Null means not set here, which a returned 0 could not tell apart from a stored 0.
const float* Material::FindFloat(int id) const {
    auto it = floats_.find(id);
    return it == floats_.end() ? nullptr : &it->second;
}

const glm::vec4* Material::FindVector(int id) const {
    auto it = vectors_.find(id);
    return it == vectors_.end() ? nullptr : &it->second;
}

Texture* Material::FindTexture(int id) const {
    auto it = textures_.find(id);
    return it == textures_.end() ? nullptr : it->second.get();
}

float Material::GetFloat(int id) const {
    if (const float* f = FindFloat(id)) return *f;
    if (shader_)
        if (const auto* p = shader_->FindProperty(id)) return p->value.x;
    return 0.0f;
}

Color Material::GetColor(int id) const {
    if (const glm::vec4* v = FindVector(id)) return *v;
    if (shader_)
        if (const auto* p = shader_->FindProperty(id)) return p->value;
    return Color(0);
}

std::shared_ptr<Texture> Material::GetTexture(int id) const {
    auto it = textures_.find(id);
    return it == textures_.end() ? nullptr : it->second;
}

bool Material::HasProperty(int id) const {
    // Presence of the entry is what counts, so a texture set to null still makes this true.
    return floats_.count(id) || vectors_.count(id) || textures_.count(id) ||
           (shader_ && shader_->HasProperty(id));
}

void Material::DisableKeyword(std::string_view keyword) {
    if (auto it = keywords_.find(keyword); it != keywords_.end()) keywords_.erase(it);
}

bool Material::IsKeywordEnabled(std::string_view keyword) const {
    return keywords_.find(keyword) != keywords_.end();
}

int Material::renderQueue() const {
    // Tests whether an override exists, not its value, so a queue of 0 set here still wins over
    // the shader's.
    if (renderQueue_) return *renderQueue_;
    return shader_ ? shader_->renderQueue() : render_queue::kGeometry;
}

}  // namespace engine
