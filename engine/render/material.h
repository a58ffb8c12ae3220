// Material: a shader plus the values of its properties (floats, colours/vectors, textures, set
// through property ids or names) and its enabled keywords. Copying a material copies every value;
// renderers hand out such copies so that one object can change its look without touching others.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/render/color.h"
#include "engine/render/property_id.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"

namespace engine {

class Material : public Object {
public:
    // A null shader draws nothing (and logs once when drawn).
    explicit Material(std::shared_ptr<Shader> shader);
    // Finds the shader by name; throws std::invalid_argument when there is none.
    explicit Material(std::string_view shaderName);
    // A full copy: shader, every property value, keywords and render queue; named like the source.
    Material(const Material& source);
    Material& operator=(const Material&) = delete;
    ~Material() override;

    const std::shared_ptr<Shader>& shader() const { return shader_; }
    // Property values survive a change of shader (they are keyed by id, not by shader).
    void SetShader(std::shared_ptr<Shader> shader) { shader_ = std::move(shader); }

    void SetFloat(int id, float value) { floats_[id] = value; }
    void SetFloat(std::string_view name, float value) { SetFloat(PropertyToID(name), value); }
    float GetFloat(int id) const;
    float GetFloat(std::string_view name) const { return GetFloat(PropertyToID(name)); }

    void SetColor(int id, const Color& value) { vectors_[id] = value; }
    void SetColor(std::string_view name, const Color& value) { SetColor(PropertyToID(name), value); }
    Color GetColor(int id) const;
    Color GetColor(std::string_view name) const { return GetColor(PropertyToID(name)); }
    void SetVector(int id, const glm::vec4& v) { SetColor(id, v); }
    glm::vec4 GetVector(int id) const { return GetColor(id); }

    void SetTexture(int id, std::shared_ptr<Texture> texture) { textures_[id] = std::move(texture); }
    void SetTexture(std::string_view name, std::shared_ptr<Texture> t) { SetTexture(PropertyToID(name), t); }
    std::shared_ptr<Texture> GetTexture(int id) const;
    std::shared_ptr<Texture> GetTexture(std::string_view name) const {
        return GetTexture(PropertyToID(name));
    }

    // True when a value was set on this material, or its shader reads the property.
    bool HasProperty(int id) const;
    bool HasProperty(std::string_view name) const { return HasProperty(PropertyToID(name)); }

    // "_Color" and "_MainTex", the properties most shaders share.
    Color color() const { return GetColor(ColorId()); }
    void SetColor(const Color& c) { SetColor(ColorId(), c); }
    std::shared_ptr<Texture> mainTexture() const { return GetTexture(MainTexId()); }
    void SetMainTexture(std::shared_ptr<Texture> t) { SetTexture(MainTexId(), std::move(t)); }

    void EnableKeyword(std::string_view keyword) { keywords_.emplace(keyword); }
    void DisableKeyword(std::string_view keyword);
    bool IsKeywordEnabled(std::string_view keyword) const;
    const std::set<std::string, std::less<>>& shaderKeywords() const { return keywords_; }

    // The shader's queue unless set here.
    int renderQueue() const;
    void SetRenderQueue(std::optional<int> queue) { renderQueue_ = queue; }

    // Render-module internals: raw values for the draw loop.
    const std::map<int, float>& floats() const { return floats_; }
    const std::map<int, glm::vec4>& vectors() const { return vectors_; }
    const std::map<int, std::shared_ptr<Texture>>& textures() const { return textures_; }
    const float* FindFloat(int id) const;
    const glm::vec4* FindVector(int id) const;
    Texture* FindTexture(int id) const;

    static int ColorId();
    static int MainTexId();

private:
    std::shared_ptr<Shader> shader_;
    std::map<int, float> floats_;
    std::map<int, glm::vec4> vectors_;
    std::map<int, std::shared_ptr<Texture>> textures_;
    std::set<std::string, std::less<>> keywords_;
    std::optional<int> renderQueue_;
};

}  // namespace engine
