// The low-level draw API on the window's GL context: render targets, clears, view and light
// parameters, and draws of meshes and dynamic (UI) geometry with a material. Cameras, renderers and
// the UI build on it; so can tests and benchmarks that need exact draw calls.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/single_instance.h"
#include "engine/platform/window.h"
#include "engine/render/color.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/texture.h"

namespace engine::gfx {

struct Program;

struct FrameStats {
    int drawCalls = 0;
    int triangles = 0;
    int programSwitches = 0;
};

struct ViewParams {
    glm::mat4 view{1};
    glm::mat4 projection{1};
    glm::vec3 cameraPosition{0};
};

struct LightParams {
    glm::vec3 directionToLight{0, 1, 0};  // world, unit length
    Color color{1, 1, 1, 1};              // already multiplied by the intensity
    Color ambient{0.2f, 0.2f, 0.2f, 1};
};

// The most joints one skinned draw can use: what fits the vertex uniforms every GL 3.3 and GLES 3.0
// implementation has, beside the engine's own.
inline constexpr int kMaxSkinJoints = 48;

struct UIVertex {
    glm::vec3 position{0};
    glm::vec2 uv{0};
    Color color{1};
};

class Device {
public:
    // Loads GL through the window's current context. Throws std::runtime_error when the loader
    // fails or the context is older than 3.3. One device is live at a time
    // (engine/core/single_instance.h).
    explicit Device(Window& window);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    static Device* Current();
    Window& window() { return window_; }
    const std::string& rendererName() const { return renderer_; }
    const std::string& versionName() const { return version_; }

    // Null draws to the screen. The viewport becomes the whole target.
    void SetRenderTarget(RenderTexture* target);
    RenderTexture* renderTarget() const { return target_; }
    int targetWidth() const;
    int targetHeight() const;
    // Pixels of the current target, origin bottom-left; clears are limited to it too.
    void SetViewport(int x, int y, int width, int height);
    void SetScissor(std::optional<glm::ivec4> rect);

    void Clear(bool color, bool depth, const Color& clearColor = colors::kBlack);
    void SetView(const ViewParams& view) {
        view_ = view;
        ++viewSerial_;
    }
    const ViewParams& view() const { return view_; }
    void SetLight(const LightParams& light) {
        light_ = light;
        ++viewSerial_;
    }
    // Forget the GL state the device believes is set. Call it after GL calls made around the
    // device (an immediate-mode UI backend, a hand-written loop).
    void InvalidateState();

    // Draws one submesh with every pass of the material's shader. Returns false when nothing was
    // drawn (no shader, a shader that failed to compile, an empty submesh).
    bool DrawMesh(const Mesh& mesh, int submesh, const Material& material, const glm::mat4& objectToWorld);
    // The joint matrices of the mesh draws that follow, each taking a bind-pose vertex to the drawn
    // object's space; an empty span draws unskinned. The matrices are read at each draw, so they must
    // outlive it. Throws std::length_error past kMaxSkinJoints.
    void SetSkin(std::span<const glm::mat4> joints);

    // Draws triangles given per call (UI quads, text).
    bool DrawGeometry(std::span<const UIVertex> vertices, std::span<const std::uint32_t> indices,
                      const Material& material, const glm::mat4& objectToWorld = glm::mat4(1));

    // RGBA8 rows bottom to top from the current target.
    std::vector<std::uint8_t> ReadPixels(int x, int y, int width, int height);

    const FrameStats& stats() const { return stats_; }
    void ResetStats() { stats_ = {}; }

    // Waits until every command given so far has been carried out.
    void Finish();
    // Marks the end of a frame and waits until no more than `frames` frames are unfinished. Nothing
    // paces a headless run (no display to wait for), and a driver left to queue frames without bound
    // holds on to the memory of each.
    void BoundFramesInFlight(int frames);

    struct Impl;

private:
    void SetViewUniforms(Program& p);
    // Makes pass `pass` of the material's shader current with every uniform set for a draw under
    // `objectToWorld`; the program, or null when the pass has no program for this material.
    Program* BeginPass(const Shader& shader, std::size_t pass, const Material& material,
                       const glm::mat4& objectToWorld);

    SingleInstance<Device> instance_{this, "a render device"};
    Window& window_;
    std::string renderer_, version_;
    RenderTexture* target_ = nullptr;
    std::span<const glm::mat4> skin_;
    ViewParams view_;
    LightParams light_;
    FrameStats stats_;
    std::uint64_t viewSerial_ = 1;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::gfx
