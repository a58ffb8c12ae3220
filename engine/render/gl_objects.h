// GL-side state behind the render module's objects. Internal to engine/render.
//
// Every GL name is stamped with the generation of the context it was made in. A new device (a new
// window, as tests make one after another) starts a new generation, and objects made before it
// recreate their GL names instead of using or deleting names that belong to a dead context.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/render/gl.h"
#include "engine/render/mesh.h"
#include "engine/render/shader.h"

namespace engine::gfx {

// 0 while no device is live.
std::uint64_t LiveGeneration();

struct UniformSlot {
    GLint location = -1;
    GLenum type = 0;
    int propertyId = 0;
    int unit = -1;  // texture unit for samplers
};

struct Program {
    GLuint id = 0;
    bool failed = false;
    std::vector<UniformSlot> properties;  // uniforms fed from material values
    GLint objectToWorld = -1, worldToObject = -1, matrixV = -1, matrixP = -1, matrixVP = -1;
    GLint lightDir = -1, lightColor = -1, ambient = -1, cameraPos = -1, screenParams = -1;
    GLint skinJoints = -1, joints = -1;
    int skinSet = -1;  // the joint count last given to this program
    // Device::frameSerial() when the view and light uniforms were last set on this program.
    std::uint64_t viewSerial = 0;
};

}  // namespace engine::gfx

namespace engine {

struct Shader::Programs {
    std::uint64_t generation = 0;
    // Key: pass index and the enabled supported keywords, e.g. "0|OUTLINE_ON".
    std::map<std::string, gfx::Program> variants;
    void Forget() {
        variants.clear();
        generation = 0;
    }
};

struct Mesh::Gpu {
    std::uint64_t generation = 0;
    std::uint64_t uploaded = 0;  // Mesh::version() of the data on the GPU
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLuint skinVbo = 0;  // joints and weights, for meshes that have bone weights
    struct Range {
        std::size_t offset = 0;  // in indices
        GLsizei count = 0;
    };
    std::vector<Range> ranges;
};

}  // namespace engine
