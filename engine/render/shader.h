// Shader: a named GPU program made of one or more passes, with the render state of each pass and the
// keywords it can be compiled with. Materials pick a shader by name; the GL programs are compiled
// on first use, per set of enabled keywords.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/object.h"
#include "engine/render/property_id.h"

namespace engine {

enum class CullMode { Off, Back, Front };
enum class BlendMode { Opaque, Alpha, Additive };

// Where a shader draws among the others: lower first. Transparent ones are sorted far to near.
namespace render_queue {
inline constexpr int kGeometry = 2000;
inline constexpr int kTransparent = 3000;
inline constexpr int kOverlay = 4000;
}  // namespace render_queue

struct ShaderPass {
    // GLSL 330 core bodies without the #version line; the engine prepends it, VOK_MAX_JOINTS (the size of
    // the joint matrix array) and one #define per enabled keyword. Engine-provided uniforms use the vok_
    // prefix (see builtin_shaders.cpp).
    std::string vertex;
    std::string fragment;
    CullMode cull = CullMode::Back;
    BlendMode blend = BlendMode::Opaque;
    bool depthWrite = true;
    bool depthTest = true;
};

// A property the shader declares, with the value a material that never set it draws with.
struct ShaderProperty {
    enum class Kind { Float, Rgba, Texture };  // Rgba: a colour, four floats
    std::string name;
    Kind kind = Kind::Float;
    glm::vec4 value{0};         // a float uses x
    bool blackTexture = false;  // unset textures sample white unless this is set
};

class Shader : public Object {
public:
    Shader(std::string name, std::vector<ShaderPass> passes, std::vector<ShaderProperty> properties = {},
           std::vector<std::string> keywords = {}, int renderQueue = render_queue::kGeometry);
    ~Shader() override;

    // A built-in or registered shader, or null when no shader has that name.
    static std::shared_ptr<Shader> Find(std::string_view name);
    // Makes `shader` findable by its name, replacing an earlier one of the same name.
    static void Register(std::shared_ptr<Shader> shader);
    static int PropertyToID(std::string_view name) { return engine::PropertyToID(name); }

    const std::vector<ShaderPass>& passes() const { return passes_; }
    const std::vector<ShaderProperty>& properties() const { return properties_; }
    // The declared property with this id, or null.
    const ShaderProperty* FindProperty(int id) const;
    bool HasProperty(int id) const { return FindProperty(id) != nullptr; }
    // The keywords this shader is compiled with when a material enables them; others are ignored.
    const std::vector<std::string>& keywords() const { return keywords_; }
    bool SupportsKeyword(std::string_view keyword) const;
    int renderQueue() const { return renderQueue_; }

    // Render-module internals: the compiled programs (opaque outside device.cpp).
    struct Programs;
    Programs& programs() const { return *programs_; }

private:
    std::vector<ShaderPass> passes_;
    std::vector<ShaderProperty> properties_;
    std::vector<int> propertyIds_;  // parallel to properties_
    std::vector<std::string> keywords_;
    int renderQueue_;
    std::unique_ptr<Programs> programs_;
};

}  // namespace engine
