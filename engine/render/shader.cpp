/*
 * Keeps a process-wide table of shaders by name, filled with the built-in ones when Find or
 * Register first locks it, and implements the shader object: its property lookup, its keywords and
 * the release of its GL programs.
 */
#include "engine/render/shader.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "engine/render/gl_objects.h"

namespace engine {

std::vector<std::shared_ptr<Shader>> MakeBuiltinShaders();  // builtin_shaders.cpp

namespace {

struct Registry {
    std::mutex mu;
    std::map<std::string, std::shared_ptr<Shader>, std::less<>> byName;
    bool builtinsAdded = false;
};

Registry& Shaders() {
    static Registry r;
    return r;
}

// The caller holds the registry's mutex, which is not recursive, so making the built-in shaders
// must not call Find or Register.
void AddBuiltinsLocked(Registry& r) {
    if (r.builtinsAdded) return;
    r.builtinsAdded = true;
    for (auto& s : MakeBuiltinShaders()) r.byName.emplace(s->Name(), std::move(s));
}

}  // namespace

Shader::Shader(std::string name, std::vector<ShaderPass> passes, std::vector<ShaderProperty> properties,
               std::vector<std::string> keywords, int renderQueue)
    : Object(std::move(name)),
      passes_(std::move(passes)),
      properties_(std::move(properties)),
      keywords_(std::move(keywords)),
      renderQueue_(renderQueue),
      programs_(std::make_unique<Programs>()) {
    // Same order as properties_: FindProperty uses an id's position here to pick the property.
    for (auto& p : properties_) propertyIds_.push_back(engine::PropertyToID(p.name));
}

// Without the generation check, an id left from a lost context could delete an unrelated program
// in the new one.
Shader::~Shader() {
    // Programs of a dead context were dropped with it; only delete names the live one owns.
    if (programs_->generation != 0 && programs_->generation == gfx::LiveGeneration())
        for (auto& [key, p] : programs_->variants)
            if (p.id) glDeleteProgram(p.id);
}

std::shared_ptr<Shader> Shader::Find(std::string_view name) {
    auto& r = Shaders();
    std::lock_guard lock(r.mu);
    AddBuiltinsLocked(r);
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

void Shader::Register(std::shared_ptr<Shader> shader) {
    if (!shader) return;
    auto& r = Shaders();
    std::lock_guard lock(r.mu);
    AddBuiltinsLocked(r);
    // Replaces a shader of the same name, built-in or not; whoever already holds the old one keeps
    // it alive.
    r.byName[shader->Name()] = std::move(shader);
}

// The pointer refers into this shader's own list, so it must not outlive the shader; an undeclared
// id gives null.
const ShaderProperty* Shader::FindProperty(int id) const {
    for (std::size_t i = 0; i < propertyIds_.size(); ++i)
        if (propertyIds_[i] == id) return &properties_[i];
    return nullptr;
}

bool Shader::SupportsKeyword(std::string_view keyword) const {
    return std::find(keywords_.begin(), keywords_.end(), keyword) != keywords_.end();
}

}  // namespace engine
