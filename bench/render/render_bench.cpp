// Frame time of a scene of 200 lit objects and a full-screen UI layer, drawn by the render system,
// against a minimal hand-written GL loop issuing the same draw calls in the same run (same window,
// same context, same meshes): like the engine, it skips the objects outside the view, so both draw
// the same visible set. Prints the ratio and the draw calls per frame at the end, and the heap the
// engine's frame uses (target: none).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <string>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "bench/alloc_count.h"
#include "bench/run_times.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/gl.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_system.h"

namespace {

// Draws one scene in two ways within a single GL context and compares frame times. World builds
// the engine's side once and is shared by every benchmark here, while Baseline copies its mesh and
// repeats its placement, colours and camera in raw GL. The two benchmarks leave their draw counts
// in globals, which main reads after the run to print the ratio and to warn when the counts
// differ. A third benchmark reuses the same World with presenting switched on and watches resident
// memory. Scene constants are written out on both sides, so a change to one needs the same change
// in the other.
constexpr int kObjects = 200;

// Lays the objects out in 20 columns and 10 rows, one unit apart and centred on the origin. The
// integer division picks the row: i = 45 gives column 5, row 2, so (-4.5, -2.5, 0). Both sides
// call this, so positions can't drift apart.
glm::vec3 Place(int i) {
    return {float(i % 20) - 9.5f, float(i / 20) - 4.5f, 0.0f};
}

// The engine gets only a raw pointer to the render system, which stays owned by `rs`. Members are
// destroyed in reverse order, so the render system goes before the window it was built on.
struct World {
    engine::Engine engine;
    std::unique_ptr<engine::Window> window;
    std::unique_ptr<engine::RenderSystem> rs;
    std::shared_ptr<engine::Mesh> cube = engine::Mesh::CreatePrimitive(engine::PrimitiveType::Cube);
    std::shared_ptr<engine::Material> ui = std::make_shared<engine::Material>("UI/Default");

    World() {
        engine::WindowConfig cfg;
        cfg.headless = true;
        window = engine::Window::Create(cfg);
        rs = std::make_unique<engine::RenderSystem>(*window);
        // Timed frames are not presented; only the memory benchmark turns this on, and it turns it
        // off again afterwards.
        rs->present = false;
        engine.AddSubsystem(rs.get());
        engine.time().fixedDeltaTime = 0;

        auto* cam = engine::GameObject::Create("Camera");
        // Baseline::Frame repeats this position in its view matrix and in its `eye` uniform.
        cam->transform()->SetPosition({0, 0, -25});
        cam->AddComponent<engine::Camera>();
        engine::GameObject::Create("Sun")->AddComponent<engine::Light>()->transform()->SetEulerAngles(
            {50, -30, 0});
        for (int i = 0; i < kObjects; ++i) {
            auto* go = engine::GameObject::Create("Cube");
            go->transform()->SetPosition(Place(i));
            // Angles follow from the index alone, so Baseline can rebuild the same rotations: i =
            // 10 gives 70 and 130 degrees.
            go->transform()->SetEulerAngles({float(i * 7), float(i * 13), 0});
            go->AddComponent<engine::MeshFilter>()->sharedMesh = cube;
            // Each object gets a material of its own. The colour stays within 0..1 over the whole
            // range: at i = 199 red is 0.897 and blue 0.303.
            auto m = std::make_shared<engine::Material>("Standard");
            m->SetColor(engine::Color(0.3f + 0.003f * float(i), 0.6f, 0.9f - 0.003f * float(i), 1));
            go->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(m);
        }
        ui->SetColor(engine::Color(1, 1, 1, 0.25f));
        // The callback captures `this`, so the World must stay at one address; the static in
        // TheWorld keeps it there. The size is read on each call, and the quad is given in pixels.
        rs->AddOverlay(engine::overlay_order::kUI, [this](engine::gfx::Device& dev) {
            const float w = float(window->Width()), h = float(window->Height());
            const engine::gfx::UIVertex v[4] = {{{0, 0, 0}}, {{w, 0, 0}}, {{w, h, 0}}, {{0, h, 0}}};
            const std::uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
            dev.DrawGeometry(v, idx, *ui);
        });
        // One frame is run here, so what the first frame sets up falls outside the timed loops.
        engine.Step(0);
    }
};

// Built on the first call, not at program start, and then shared: a setting changed by one
// benchmark is seen by the next. The first call also creates the window, so it has to come before
// any raw GL call.
World& TheWorld() {
    static World w;
    return w;
}

// ---- the hand-written loop: one program, one VAO, a uniform update and a draw per object

// The same per-pixel work as the engine's lit shader (texture, diffuse, specular), so the ratio
// measures the engine's overhead and not a cheaper shader.
const char* kVs = R"(#version 330 core
layout(location = 0) in vec3 p; layout(location = 1) in vec3 n; layout(location = 2) in vec2 t;
uniform mat4 mvp; uniform mat4 model; out vec3 vn; out vec3 vw; out vec2 vt;
void main() { vn = mat3(model) * n; vw = (model * vec4(p, 1.0)).xyz; vt = t; gl_Position = mvp * vec4(p, 1.0); })";
// The light is 0.25 ambient plus the diffuse term, with the highlight added on top: a diffuse term
// of 0.5 gives 0.75 of the albedo.
const char* kFs = R"(#version 330 core
in vec3 vn; in vec3 vw; in vec2 vt; uniform vec4 color; uniform vec3 light; uniform vec3 eye;
uniform sampler2D tex; out vec4 o;
void main() {
    vec4 albedo = texture(tex, vt) * color; vec3 n = normalize(vn);
    float d = max(dot(n, light), 0.0);
    float s = pow(max(dot(n, normalize(light + normalize(eye - vw))), 0.0), 32.0) * 0.15;
    o = vec4(albedo.rgb * (vec3(0.25) + vec3(d)) + vec3(s), albedo.a);
})";
const char* kUiVs = R"(#version 330 core
layout(location = 0) in vec3 p; uniform mat4 mvp; void main() { gl_Position = mvp * vec4(p, 1.0); })";
const char* kUiFs = R"(#version 330 core
uniform vec4 color; out vec4 o; void main() { o = color; })";

GLuint Program(const char* vs, const char* fs) {
    auto compile = [](GLenum kind, const char* src) {
        GLuint s = glCreateShader(kind);
        glShaderSource(s, 1, &src, nullptr);
        glCompileShader(s);
        return s;
    };
    GLuint p = glCreateProgram();
    GLuint a = compile(GL_VERTEX_SHADER, vs), b = compile(GL_FRAGMENT_SHADER, fs);
    glAttachShader(p, a);
    glAttachShader(p, b);
    glLinkProgram(p);
    // A shader attached to a program is only marked for deletion here; GL frees it once the
    // program lets go of it.
    glDeleteShader(a);
    glDeleteShader(b);
    return p;
}

// Whether a world box (centre, half extents) is at least partly inside the view of `vp`: the six
// clip planes taken from the matrix, each tested against the box corner furthest along its normal.
bool InView(const glm::mat4& vp, const glm::vec3& center, const glm::vec3& half) {
    // glm stores columns, so the transpose makes m[0] to m[3] the rows of `vp`, from which the
    // planes are formed.
    const glm::mat4 m = glm::transpose(vp);
    // A point is inside when -w <= x, y, z <= w in clip space, so each plane is row 3 plus or
    // minus another row. The near plane m[3] + m[2] holds only for a depth range of -1 to 1, which
    // the _NO projection in Frame produces.
    const glm::vec4 planes[6] = {m[3] + m[0], m[3] - m[0], m[3] + m[1], m[3] - m[1], m[3] + m[2], m[3] - m[2]};
    for (const glm::vec4& p : planes) {
        const glm::vec3 n(p);
        // Only the sign matters, so the planes need no normalizing. A centre at -0.5 with a reach
        // of 0.8 along the normal gives 0.3, and the box is kept. A box outside the view but not
        // wholly behind any single plane is kept too.
        if (glm::dot(n, center) + p.w + glm::dot(glm::abs(n), half) < 0) return false;
    }
    return true;
}

// The constructor uploads what stays fixed, and Frame sends only uniforms and the UI quad. It
// needs a current GL context. The four vectors run in parallel, indexed by object number.
struct Baseline {
    GLuint prog, uiProg, vao, vbo, ibo, uiVao, uiVbo, uiIbo, tex;
    GLsizei count;
    std::vector<glm::mat4> models;
    std::vector<glm::vec4> colors;
    std::vector<glm::vec3> centers, halves;  // each object's world box
    int draws = 0;

    explicit Baseline(const engine::Mesh& mesh) {
        prog = Program(kVs, kFs);
        uiProg = Program(kUiVs, kUiFs);
        std::vector<float> data;
        // Interleaves position, normal and texture coordinate into 8 floats, 32 bytes a vertex,
        // which are the stride and the offsets 0, 12 and 24 used below. The mesh must have a
        // normal and a uv for every vertex.
        for (std::size_t i = 0; i < mesh.vertices().size(); ++i) {
            const auto& p = mesh.vertices()[i];
            const auto& n = mesh.normals()[i];
            const auto& t = mesh.uv()[i];
            data.insert(data.end(), {p.x, p.y, p.z, n.x, n.y, n.z, t.x, t.y});
        }
        const auto& idx = mesh.GetTriangles(0);
        count = static_cast<GLsizei>(idx.size());
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        glGenBuffers(1, &vbo);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
        glGenBuffers(1, &ibo);
        // The index buffer binding is recorded in the vertex array, so `vao` must already be bound
        // here.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * 4), idx.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(12));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(24));
        // One white texel leaves the object's colour unchanged while the shader still pays for a
        // texture fetch.
        const std::uint8_t white[4] = {255, 255, 255, 255};
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glGenVertexArrays(1, &uiVao);
        glBindVertexArray(uiVao);
        glGenBuffers(1, &uiVbo);
        glGenBuffers(1, &uiIbo);
        glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
        glBindVertexArray(0);
        // Starts inverted so that the first vertex replaces both. The low end is -max() because
        // min() for a float is the smallest positive normal value.
        glm::vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
        for (const auto& p : mesh.vertices()) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        for (int i = 0; i < kObjects; ++i) {
            models.push_back(glm::translate(glm::mat4(1), Place(i)) *
                             glm::mat4_cast(engine::Euler({float(i * 7), float(i * 13), 0})));
            colors.emplace_back(0.3f + 0.003f * float(i), 0.6f, 0.9f - 0.003f * float(i), 1);
            // The mesh's box turned with the object: the centre moves, the extents grow by |rotation|.
            const glm::mat4& m = models.back();
            const glm::mat3 r(m);
            centers.push_back(glm::vec3(m * glm::vec4((lo + hi) * 0.5f, 1)));
            // For example, half extents of 0.5 turned 45 degrees about one axis grow to about
            // 0.707 along the other two.
            halves.push_back(glm::mat3(glm::abs(r[0]), glm::abs(r[1]), glm::abs(r[2])) * ((hi - lo) * 0.5f));
        }
    }

    void Frame(int width, int height) {
        draws = 0;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, width, height);
        glClearColor(0.19f, 0.3f, 0.47f, 0);
        // Must come before glClear, which leaves depth untouched while the mask is off, and the UI
        // layer at the end of the previous frame turned it off.
        glDepthMask(GL_TRUE);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // World sets no field of view or clip planes on its camera, so these figures have to agree
        // with the values that camera starts with, or the visible sets differ.
        const glm::mat4 vp =
            glm::perspectiveLH_NO(glm::radians(60.0f), float(width) / float(height), 0.3f, 1000.0f) *
            glm::inverse(glm::translate(glm::mat4(1), glm::vec3(0, 0, -25)));
        glUseProgram(prog);
        // Locations are looked up once per frame, outside the object loop.
        const GLint mvp = glGetUniformLocation(prog, "mvp"), model = glGetUniformLocation(prog, "model");
        const GLint color = glGetUniformLocation(prog, "color"), light = glGetUniformLocation(prog, "light");
        glUniform3f(light, 0.3f, 0.7f, 0.6f);
        glUniform3f(glGetUniformLocation(prog, "eye"), 0, 0, -25);
        glUniform1i(glGetUniformLocation(prog, "tex"), 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, tex);
        glBindVertexArray(vao);
        for (int i = 0; i < kObjects; ++i) {
            if (!InView(vp, centers[std::size_t(i)], halves[std::size_t(i)])) continue;
            const glm::mat4 m = vp * models[std::size_t(i)];
            glUniformMatrix4fv(mvp, 1, GL_FALSE, glm::value_ptr(m));
            glUniformMatrix4fv(model, 1, GL_FALSE, glm::value_ptr(models[std::size_t(i)]));
            glUniform4fv(color, 1, glm::value_ptr(colors[std::size_t(i)]));
            glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr);
            ++draws;
        }
        // The full-screen UI layer.
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(uiProg);
        const float w = float(width), h = float(height);
        const float quad[12] = {0, 0, 0, w, 0, 0, w, h, 0, 0, h, 0};
        const std::uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
        glBindVertexArray(uiVao);
        glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof idx, idx, GL_STREAM_DRAW);
        // Maps pixels to clip space, (0, 0) to the lower left corner and (w, h) to the upper
        // right, so the quad fills the viewport.
        const glm::mat4 ortho = glm::orthoLH_NO(0.0f, w, 0.0f, h, -1.0f, 1.0f);
        glUniformMatrix4fv(glGetUniformLocation(uiProg, "mvp"), 1, GL_FALSE, glm::value_ptr(ortho));
        glUniform4f(glGetUniformLocation(uiProg, "color"), 1, 1, 1, 0.25f);
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
        // The UI layer counts as a draw: with all 200 objects in view the total is 201.
        ++draws;
        glBindVertexArray(0);
    }
};

// Each stays 0 until its benchmark has run.
int g_engineDraws = 0, g_baselineDraws = 0;

void BM_RenderSystemFrame(benchmark::State& state) {
    auto& w = TheWorld();
    // An untimed frame before the heap reading keeps one-off allocations out of the count.
    w.engine.Step(1.0f / 60.0f);
    const bench::HeapReading heap = bench::ReadHeap();
    for (auto _ : state) {
        w.engine.Step(1.0f / 60.0f);
        glFinish();  // count the GPU work, not just its submission
    }
    bench::ReportHeapSince(state, heap);
    g_engineDraws = w.rs->lastFrame().drawCalls;
    state.counters["draw_calls"] = g_engineDraws;
    state.counters["triangles"] = w.rs->lastFrame().triangles;
}

void BM_BaselineHandWrittenGL(benchmark::State& state) {
    auto& w = TheWorld();
    // Static, because the library may call this function several times while it settles on an
    // iteration count; the upload happens once. TheWorld() comes first, as it supplies both the
    // context and the mesh.
    static Baseline b(*w.cube);
    for (auto _ : state) {
        b.Frame(w.window->Width(), w.window->Height());
        glFinish();
    }
    g_baselineDraws = b.draws;
    state.counters["draw_calls"] = g_baselineDraws;
}

// Resident memory of the process in MiB (Linux), 0 when unknown.
double ResidentMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    // The 6 skips "VmRSS:"; strtod passes over the blanks and stops at the unit. The figure is in
    // kB, so 204800 gives 200 MiB. If the file can't be opened, the loop ends at once and the
    // result is 0.
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return 0;
}

// Headless frames as fast as they come, presented as the game presents them: the resident memory
// after 1000 frames and after 10000 must be the same (the driver may not queue frames without bound).
void BM_HeadlessFramesKeepMemoryFlat(benchmark::State& state) {
    auto& w = TheWorld();
    w.rs->present = true;
    double at1000 = 0;
    int n = 0;
    for (auto _ : state) {
        w.engine.Step(1.0f / 60.0f);
        // Depends on the fixed 10000 iterations set at registration: with fewer than 1000, at1000
        // would stay 0 and the growth would show the whole resident size.
        if (++n == 1000) at1000 = ResidentMiB();
    }
    w.rs->present = false;
    const double end = ResidentMiB();
    state.counters["rss_mib_at_1000"] = at1000;
    state.counters["rss_mib_at_end"] = end;
    // Only reported as a counter; growth does not fail the run.
    state.counters["growth_mib"] = end - at1000;
}

}  // namespace

BENCHMARK(BM_RenderSystemFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineHandWrittenGL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeadlessFramesKeepMemoryFlat)->Iterations(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RunTimes reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names must match the registered functions. The ratio is printed only when both have a
    // time, so a filter that leaves one out prints none. An engine frame of 3 ms against 2 ms
    // prints 1.50, and lower is better for the engine.
    const double engineTime = reporter.Time("BM_RenderSystemFrame");
    const double baseTime = reporter.Time("BM_BaselineHandWrittenGL");
    if (engineTime > 0 && baseTime > 0)
        std::printf("render system / hand-written GL frame time: %.2f (%d objects + full-screen UI, %s)\n",
                    engineTime / baseTime, kObjects, TheWorld().rs->device().rendererName().c_str());
    if (g_engineDraws != g_baselineDraws && engineTime > 0 && baseTime > 0)
        std::printf("warning: the two sides drew %d and %d calls, so the ratio compares different work\n",
                    g_engineDraws, g_baselineDraws);
    benchmark::Shutdown();
    return 0;
}
