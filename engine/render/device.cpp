/*
 * Turns meshes, or vertices given per call, into GL draws with a material. A draw call checks its
 * input, puts the geometry in buffers, then runs BeginPass for each pass of the shader: it finds
 * or builds the program variant, applies the pass state, and sends object, skin, view and material
 * uniforms before the indexed draw. Two caches keep repeated work down: the pass state and program
 * last set, which must match the context, and a view serial that tells each program whether its
 * camera and light uniforms are stale. GL names are tied to a generation number, so objects that
 * outlive one device rebuild under the next.
 */
#include "engine/render/device.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <set>
#include <stdexcept>
#include <utility>

#include <glm/gtc/type_ptr.hpp>

#include "engine/core/log.h"
#include "engine/render/gl_objects.h"

namespace engine::gfx {
namespace {

// The generation of the live device, 0 when there is none. Numbers come from the counter below and
// are not used twice, so a stamp left by an earlier device cannot match a later one.
std::uint64_t g_live = 0;
std::uint64_t g_lastGeneration = 0;

// Returns 0 on failure, with the driver's message appended to `log` (cut at 2047 characters) and
// the shader object already deleted, so the caller has nothing to release.
GLuint Compile(GLenum kind, const std::string& source, std::string& log) {
    GLuint s = glCreateShader(kind);
    const char* src = source.c_str();
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buf[2048] = {};
        glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
        log += buf;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

std::string Preamble(const std::vector<std::string>& keywords) {
    std::string out = "#version 330 core\n#define VOK_MAX_JOINTS " + std::to_string(kMaxSkinJoints) + "\n";
    for (auto& k : keywords) out += "#define " + k + " 1\n";
    return out;
}

// The uniforms the device sets itself, by name; any other uniform is fed from material values.
constexpr std::pair<const char*, GLint Program::*> kBuiltinUniforms[] = {
    {"vok_ObjectToWorld", &Program::objectToWorld},
    {"vok_WorldToObject", &Program::worldToObject},
    {"vok_MatrixV", &Program::matrixV},
    {"vok_MatrixP", &Program::matrixP},
    {"vok_MatrixVP", &Program::matrixVP},
    {"vok_LightDir", &Program::lightDir},
    {"vok_LightColor", &Program::lightColor},
    {"vok_Ambient", &Program::ambient},
    {"vok_CameraPos", &Program::cameraPos},
    {"vok_ScreenParams", &Program::screenParams},
    {"vok_SkinJoints", &Program::skinJoints},
    {"vok_Joints", &Program::joints},
};

// Runs once per linked program and sorts its active uniforms into built-in locations and material
// slots. It leaves the program in use, because glUniform1i below acts on the current program;
// Build records that in currentProgram.
void Reflect(Program& p) {
    GLint count = 0;
    glGetProgramiv(p.id, GL_ACTIVE_UNIFORMS, &count);
    glUseProgram(p.id);
    int unit = 0;
    for (GLint i = 0; i < count; ++i) {
        char name[256] = {};
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(p.id, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type, name);
        std::string n = name;
        // GL reports an array by its first element, such as "vok_Joints[0]", so the suffix is cut
        // before names are compared. The location is still asked for with the full name and is
        // that of element 0, where an array upload starts.
        if (auto b = n.find('['); b != std::string::npos) n.resize(b);
        const GLint loc = glGetUniformLocation(p.id, name);
        // The "vok_" prefix is reserved: a name that has it but is not in the table gets no slot,
        // so a material cannot set it.
        if (n.rfind("vok_", 0) == 0) {
            for (const auto& [builtin, field] : kBuiltinUniforms)
                if (n == builtin) p.*field = loc;
            continue;
        }
        UniformSlot slot{loc, type, PropertyToID(n), -1};
        if (type == GL_SAMPLER_2D) {
            // Units are handed out 0, 1, 2 in the order GL lists the samplers and stay fixed for
            // the program's life, so a draw only has to put the right texture on each unit.
            slot.unit = unit++;
            glUniform1i(loc, slot.unit);
        }
        p.properties.push_back(slot);
    }
}

// These two are used only while blending is on. Alpha weighs source against destination: 0.8 with
// alpha 0.25 over 0.4 gives 0.8 * 0.25 + 0.4 * 0.75 = 0.5. Other modes add the two unweighted.
GLenum BlendSrc(BlendMode b) {
    return b == BlendMode::Alpha ? GL_SRC_ALPHA : GL_ONE;
}
GLenum BlendDst(BlendMode b) {
    return b == BlendMode::Alpha ? GL_ONE_MINUS_SRC_ALPHA : GL_ONE;
}

}  // namespace

std::uint64_t LiveGeneration() {
    return g_live;
}

struct Device::Impl {
    GLuint currentProgram = 0;
    // The pass state last applied (-1: unknown), so runs of draws with one shader set it once.
    struct PassState {
        // These mirror real GL state, so code that changes cull, blend or depth state must update
        // them, as Clear does, or reset them through InvalidateState; otherwise a later pass skips
        // a call it needs.
        int cull = -1, blend = -1, depthTest = -1, depthWrite = -1;
    } state;
    GLuint dynVao = 0, dynVbo = 0, dynIbo = 0;
    // Fences behind the unfinished frames, oldest at `fenceHead`; a ring, so frames allocate nothing.
    std::array<GLsync, 8> frameFences{};
    // The next free slot is (fenceHead + fenceCount) % 8: with head 6 and 3 fences held, that is
    // slot 1.
    std::size_t fenceHead = 0, fenceCount = 0;
    std::set<std::string> reported;  // failures already logged, so a broken shader logs once
    std::string variantKey;

    // The compiled program of one pass with the material's keywords, or null when it failed.
    Program* Variant(const Shader& shader, std::size_t pass, const Material& m) {
        auto& progs = shader.programs();
        if (progs.generation != g_live) {
            // The old programs are dropped without glDeleteProgram: their ids belong to a context
            // that is gone, and the same numbers may now name objects of the new one.
            progs.variants.clear();
            progs.generation = g_live;
        }
        // Looked up on every draw: the key is built in storage kept between calls.
        std::string& key = variantKey;
        key.clear();
        char digits[24];
        // to_chars writes no terminator, so the returned end pointer bounds the append. 24
        // characters are enough for a 64-bit index, which has at most 20 digits.
        key.append(digits, std::to_chars(digits, digits + sizeof digits, pass).ptr);
        for (auto& k : m.shaderKeywords())
            if (shader.SupportsKeyword(k)) key.append("|").append(k);
        auto it = progs.variants.find(key);
        if (it == progs.variants.end()) {
            std::vector<std::string> keys;
            for (auto& k : m.shaderKeywords())
                if (shader.SupportsKeyword(k)) keys.push_back(k);
            it = progs.variants.emplace(key, Build(shader, pass, keys, key)).first;
        }
        return it->second.failed ? nullptr : &it->second;
    }

    Program Build(const Shader& shader, std::size_t pass, const std::vector<std::string>& keys,
                  const std::string& key) {
        Program p;
        const auto& sp = shader.passes()[pass];
        std::string log;
        const std::string pre = Preamble(keys);
        GLuint vs = Compile(GL_VERTEX_SHADER, pre + sp.vertex, log);
        // The fragment stage is compiled only if the vertex stage succeeded, so the log holds the
        // messages of the first stage that failed.
        GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, pre + sp.fragment, log) : 0;
        if (vs && fs) {
            p.id = glCreateProgram();
            glAttachShader(p.id, vs);
            glAttachShader(p.id, fs);
            glLinkProgram(p.id);
            GLint ok = 0;
            glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
            if (!ok) {
                char buf[2048] = {};
                glGetProgramInfoLog(p.id, sizeof buf, nullptr, buf);
                log += buf;
                glDeleteProgram(p.id);
                p.id = 0;
            }
        }
        // Shaders attached to a linked program are only marked here and go away with the program;
        // after a failed build this frees them.
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        if (!p.id) {
            p.failed = true;
            log::Error("shader \"" + shader.Name() + "\" variant " + key + " failed to build: " + log);
            return p;
        }
        Reflect(p);
        // Reflect has just made this program current behind the cache's back. Without this line
        // BeginPass could take an older program for the current one and send uniforms to the wrong
        // program.
        currentProgram = p.id;
        return p;
    }
};

// The context must be current before the loader runs, and no GL function may be called before the
// loader has succeeded. The device keeps a reference to the window, which must outlive it.
Device::Device(Window& window) : window_(window), impl_(std::make_unique<Impl>()) {
    window.MakeCurrent();
    const int version = gladLoadGL(reinterpret_cast<GLADloadfunc>(&Window::GetProcAddress));
    if (!version) throw std::runtime_error("cannot load OpenGL entry points");
    // Major and minor are folded into one number: 3.2 gives 32 and is refused, 3.3 gives 33 and
    // 4.6 gives 46.
    if (GLAD_VERSION_MAJOR(version) * 10 + GLAD_VERSION_MINOR(version) < 33)
        throw std::runtime_error("OpenGL 3.3 needed, got " + std::to_string(GLAD_VERSION_MAJOR(version)) +
                                 "." + std::to_string(GLAD_VERSION_MINOR(version)));
    renderer_ = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    version_ = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    g_live = ++g_lastGeneration;

    // Clockwise front faces: the winding the engine's left-handed meshes use.
    glFrontFace(GL_CW);
    glEnable(GL_DEPTH_TEST);
    // With less-or-equal, a later pass over the same geometry still passes the depth test against
    // the depth the first pass wrote.
    glDepthFunc(GL_LEQUAL);

    auto& im = *impl_;
    glGenVertexArrays(1, &im.dynVao);
    glGenBuffers(1, &im.dynVbo);
    glGenBuffers(1, &im.dynIbo);
    // The attribute layout and the index buffer binding are recorded in this vertex array, so
    // DrawGeometry only refills the buffers. Slots 0, 2 and 3 carry position, uv and colour as in
    // Upload, which lets one shader serve both kinds of draw.
    glBindVertexArray(im.dynVao);
    glBindBuffer(GL_ARRAY_BUFFER, im.dynVbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, im.dynIbo);
    const auto stride = static_cast<GLsizei>(sizeof(UIVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(UIVertex, position)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UIVertex, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(UIVertex, color)));
    // UIVertex has no normal, so the array for attribute 1 stays disabled and the shader reads
    // this constant instead.
    glVertexAttrib3f(1, 0, 0, -1);
    glBindVertexArray(0);
    SetRenderTarget(nullptr);
    log::Info("render device: " + renderer_ + ", " + version_);
}

// The GL calls here need the device's context to be current still.
Device::~Device() {
    auto& im = *impl_;
    for (std::size_t i = 0; i < im.fenceCount; ++i)
        glDeleteSync(im.frameFences[(im.fenceHead + i) % im.frameFences.size()]);
    glDeleteVertexArrays(1, &im.dynVao);
    glDeleteBuffers(1, &im.dynVbo);
    glDeleteBuffers(1, &im.dynIbo);
    // Every GL name made under this device dies with its context; objects that outlive it make new
    // ones under the next device.
    g_live = 0;
}

Device* Device::Current() {
    return SingleInstance<Device>::Current();
}

int Device::targetWidth() const {
    return target_ ? target_->width() : window_.Width();
}
int Device::targetHeight() const {
    return target_ ? target_->height() : window_.Height();
}

// The target is kept as a plain pointer and must live until another is set. It is stored first
// because targetWidth and targetHeight, used for the viewport below, read it.
void Device::SetRenderTarget(RenderTexture* target) {
    target_ = target;
    ++viewSerial_;  // the screen parameters follow the target
    glBindFramebuffer(GL_FRAMEBUFFER, target ? target->Framebuffer() : 0);
    SetViewport(0, 0, targetWidth(), targetHeight());
    SetScissor(std::nullopt);
}

void Device::SetViewport(int x, int y, int width, int height) {
    glViewport(x, y, width, height);
}

void Device::SetScissor(std::optional<glm::ivec4> rect) {
    if (!rect) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    glEnable(GL_SCISSOR_TEST);
    // The rectangle is x, y, width, height; the last two are sizes, not a second corner.
    glScissor((*rect)[0], (*rect)[1], (*rect)[2], (*rect)[3]);
}

void Device::Clear(bool color, bool depth, const Color& c) {
    GLbitfield bits = 0;
    if (color) {
        // glClear obeys the write masks, so they are opened first. A previous pass with depth
        // writes off would otherwise leave the old depth in place.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(c.r, c.g, c.b, c.a);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (depth) {
        glDepthMask(GL_TRUE);
        // Keeps the cache in step with the mask just set, so that a following pass without depth
        // writes turns them off again.
        impl_->state.depthWrite = 1;
        bits |= GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    }
    if (bits) glClear(bits);
}

void Device::InvalidateState() {
    impl_->state = {};
    // No built program has id 0, so the next pass is sure to call glUseProgram.
    impl_->currentProgram = 0;
    ++viewSerial_;
}

namespace {

void ApplyPassState(const ShaderPass& sp, Device::Impl& im) {
    auto& st = im.state;
    if (int(sp.cull) != st.cull) {
        st.cull = int(sp.cull);
        if (sp.cull == CullMode::Off) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            glCullFace(sp.cull == CullMode::Back ? GL_BACK : GL_FRONT);
        }
    }
    if (int(sp.blend) != st.blend) {
        st.blend = int(sp.blend);
        if (sp.blend == BlendMode::Opaque) {
            glDisable(GL_BLEND);
        } else {
            glEnable(GL_BLEND);
            // Alpha is blended separately so that the target's coverage adds up: 0.5 over 0.5
            // gives 0.5 + 0.5 * 0.5 = 0.75, where the Alpha mode's colour factors would give 0.5.
            glBlendFuncSeparate(BlendSrc(sp.blend), BlendDst(sp.blend), GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        }
    }
    if (int(sp.depthTest) != st.depthTest) {
        st.depthTest = sp.depthTest;
        if (sp.depthTest) {
            glEnable(GL_DEPTH_TEST);
        } else {
            // GL writes no depth while the depth test is disabled, so a pass's depthWrite matters
            // only together with depthTest.
            glDisable(GL_DEPTH_TEST);
        }
    }
    if (int(sp.depthWrite) != st.depthWrite) {
        st.depthWrite = sp.depthWrite;
        glDepthMask(sp.depthWrite ? GL_TRUE : GL_FALSE);
    }
}

// Each value comes from the material if it has one, else from the shader's declared default, else
// zero. Everything is sent on every pass, because materials can share a program and it still holds
// the values of the last one drawn. The program must be current.
void SetProperties(const Program& p, const Shader& shader, const Material& m) {
    for (const auto& slot : p.properties) {
        const ShaderProperty* decl = shader.FindProperty(slot.propertyId);
        switch (slot.type) {
            case GL_FLOAT: {
                const float* f = m.FindFloat(slot.propertyId);
                glUniform1f(slot.location, f ? *f : decl ? decl->value.x : 0.0f);
                break;
            }
            case GL_FLOAT_VEC4:
            case GL_FLOAT_VEC3:
            case GL_FLOAT_VEC2: {
                const glm::vec4* v = m.FindVector(slot.propertyId);
                const glm::vec4 val = v ? *v : decl ? decl->value : glm::vec4(0);
                if (slot.type == GL_FLOAT_VEC4)
                    glUniform4fv(slot.location, 1, glm::value_ptr(val));
                else if (slot.type == GL_FLOAT_VEC3)
                    glUniform3fv(slot.location, 1, glm::value_ptr(val));
                else
                    glUniform2fv(slot.location, 1, glm::value_ptr(val));
                break;
            }
            case GL_SAMPLER_2D: {
                Texture* t = m.FindTexture(slot.propertyId);
                if (!t) t = (decl && decl->blackTexture ? Texture2D::Black() : Texture2D::White()).get();
                glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(slot.unit));
                t->NativeHandle();
                break;
            }
            default:
                // A uniform of another type is not touched and keeps the value the program already
                // holds.
                break;
        }
    }
    glActiveTexture(GL_TEXTURE0);
}

// Joint indices and weights as attributes 4 and 5, from a buffer of their own (bound to the mesh's
// vertex array, which must be bound); a mesh without bone weights leaves them off.
void UploadSkin(const Mesh& mesh, Mesh::Gpu& g) {
    const auto& w = mesh.boneWeights();
    // Weights that don't match the vertices one to one count as none, since the draw would
    // otherwise read past the end of the skin buffer.
    if (w.empty() || w.size() != mesh.vertices().size()) {
        glDisableVertexAttribArray(4);
        glDisableVertexAttribArray(5);
        return;
    }
    std::vector<float> data;
    data.reserve(w.size() * 8);
    for (const BoneWeight& b : w)
        data.insert(data.end(), {float(b.bone[0]), float(b.bone[1]), float(b.bone[2]), float(b.bone[3]),
                                 b.weight[0], b.weight[1], b.weight[2], b.weight[3]});
    if (!g.skinVbo) glGenBuffers(1, &g.skinVbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.skinVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                 GL_STATIC_DRAW);
    // Eight floats make 32 bytes a vertex: joint indices at byte 0, weights at byte 16. The
    // indices travel as floats, which hold such small whole numbers exactly.
    const GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(5);
    glVertexAttribPointer(5, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(4 * sizeof(float)));
}

// Brings the mesh's GPU copy up to date. A mesh whose version has not changed under this device
// costs two comparisons, so DrawMesh can call it every time.
void Upload(const Mesh& mesh) {
    auto& g = mesh.gpu();
    // Forgets names from an earlier context without deleting them. The zeroed vao then leads to
    // new objects below.
    if (g.generation != g_live) g = Mesh::Gpu{};
    if (g.uploaded == mesh.version()) return;
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
        g.generation = g_live;
    }
    // Interleaved position, normal, uv, colour; missing streams get neutral values.
    const auto& v = mesh.vertices();
    const auto& n = mesh.normals();
    const auto& uv = mesh.uv();
    const auto& c = mesh.colors();
    std::vector<float> data;
    data.reserve(v.size() * 12);
    for (std::size_t i = 0; i < v.size(); ++i) {
        // A stream shorter than the vertex list is filled up vertex by vertex, so every vertex
        // gets the full 12 floats the layout needs.
        const glm::vec3 nn = i < n.size() ? n[i] : glm::vec3(0, 1, 0);
        const glm::vec2 tt = i < uv.size() ? uv[i] : glm::vec2(0);
        const glm::vec4 cc = i < c.size() ? c[i] : glm::vec4(1);
        data.insert(data.end(),
                    {v[i].x, v[i].y, v[i].z, nn.x, nn.y, nn.z, tt.x, tt.y, cc.r, cc.g, cc.b, cc.a});
    }
    std::vector<std::uint32_t> indices;
    g.ranges.clear();
    for (int s = 0; s < mesh.subMeshCount(); ++s) {
        const auto& tri = mesh.GetTriangles(s);
        // Submeshes lie end to end in one index buffer: with 6 and 3 indices the ranges are {0, 6}
        // and {6, 3}. The offset must be taken before the insert.
        g.ranges.push_back({indices.size(), static_cast<GLsizei>(tri.size())});
        indices.insert(indices.end(), tri.begin(), tri.end());
    }
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
    const GLsizei stride = 12 * sizeof(float);
    // Attributes 0 to 3 are position, normal, uv and colour, in the order the floats were written:
    // byte offsets 0, 12, 24 and 32 in a stride of 48.
    const int sizes[4] = {3, 3, 2, 4};
    std::size_t offset = 0;
    for (GLuint a = 0; a < 4; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
        offset += static_cast<std::size_t>(sizes[a]) * sizeof(float);
    }
    UploadSkin(mesh, g);
    // Unbound so that later index buffer binds or attribute calls cannot change this mesh's vertex
    // array.
    glBindVertexArray(0);
    // Recorded last: if building the data throws, the old version stays and the next draw tries
    // again.
    g.uploaded = mesh.version();
}

}  // namespace

// The program must be current. Each one remembers the serial it last saw: when SetView moves the
// serial from 5 to 6, a program that holds 5 is refreshed at its next pass, and one not in use
// costs nothing. Locations of -1 belong to uniforms the shader doesn't use.
void Device::SetViewUniforms(Program& p) {
    // View, projection and light change per camera, not per object.
    if (p.viewSerial == viewSerial_) return;
    p.viewSerial = viewSerial_;
    // Vectors are columns, so the rightmost matrix applies first: world to view, then projection.
    const glm::mat4 vp = view_.projection * view_.view;
    if (p.matrixV >= 0) glUniformMatrix4fv(p.matrixV, 1, GL_FALSE, glm::value_ptr(view_.view));
    if (p.matrixP >= 0) glUniformMatrix4fv(p.matrixP, 1, GL_FALSE, glm::value_ptr(view_.projection));
    if (p.matrixVP >= 0) glUniformMatrix4fv(p.matrixVP, 1, GL_FALSE, glm::value_ptr(vp));
    if (p.lightDir >= 0) glUniform3fv(p.lightDir, 1, glm::value_ptr(light_.directionToLight));
    if (p.lightColor >= 0) glUniform4fv(p.lightColor, 1, glm::value_ptr(light_.color));
    if (p.ambient >= 0) glUniform4fv(p.ambient, 1, glm::value_ptr(light_.ambient));
    if (p.cameraPos >= 0) glUniform3fv(p.cameraPos, 1, glm::value_ptr(view_.cameraPosition));
    if (p.screenParams >= 0) {
        const float w = float(targetWidth()), h = float(targetHeight());
        // Width, height and their reciprocals, so shaders can turn pixels into 0 to 1 coordinates
        // without dividing. A 1920 by 1080 target gives about 0.00052 and 0.00093.
        glUniform4f(p.screenParams, w, h, 1 / w, 1 / h);
    }
}

Program* Device::BeginPass(const Shader& shader, std::size_t pass, const Material& material,
                           const glm::mat4& objectToWorld) {
    auto& im = *impl_;
    // Must come before the program check below, since building a variant can itself change the
    // current program.
    Program* p = im.Variant(shader, pass, material);
    if (!p) return nullptr;
    ApplyPassState(shader.passes()[pass], im);
    if (im.currentProgram != p->id) {
        ++stats_.programSwitches;
        glUseProgram(p->id);
        im.currentProgram = p->id;
    }
    if (p->objectToWorld >= 0)
        glUniformMatrix4fv(p->objectToWorld, 1, GL_FALSE, glm::value_ptr(objectToWorld));
    if (p->worldToObject >= 0) {
        const glm::mat4 worldToObject = glm::inverse(objectToWorld);
        glUniformMatrix4fv(p->worldToObject, 1, GL_FALSE, glm::value_ptr(worldToObject));
    }
    if (p->skinJoints >= 0) {
        const int n = static_cast<int>(skin_.size());
        // A joint count of 0 is sent once and then skipped while draws stay unskinned. With
        // joints, the matrices are sent on every pass, because their contents can change while the
        // count stays the same.
        if (p->skinSet != n || n > 0) {
            glUniform1i(p->skinJoints, n);
            if (n > 0 && p->joints >= 0) glUniformMatrix4fv(p->joints, n, GL_FALSE, glm::value_ptr(skin_[0]));
            p->skinSet = n;
        }
    }
    SetViewUniforms(*p);
    SetProperties(*p, shader, material);
    return p;
}

void Device::SetSkin(std::span<const glm::mat4> joints) {
    // Checked before the span is stored, so a throw leaves the previous skin in force. The limit
    // is the same number shaders see as VOK_MAX_JOINTS: 48 joints pass, 49 throw.
    if (joints.size() > static_cast<std::size_t>(kMaxSkinJoints))
        throw std::length_error("a skinned draw uses " + std::to_string(joints.size()) + " joints, at most " +
                                std::to_string(kMaxSkinJoints));
    skin_ = joints;
}

bool Device::DrawMesh(const Mesh& mesh, int submesh, const Material& material,
                      const glm::mat4& objectToWorld) {
    const Shader* shader = material.shader().get();
    // The order matters: the submesh index is checked before GetTriangles uses it.
    if (!shader || submesh < 0 || submesh >= mesh.subMeshCount() || mesh.GetTriangles(submesh).empty()) {
        // insert reports true only the first time, so the warning appears once per material name,
        // not once per frame.
        if (!shader && impl_->reported.insert("null shader:" + material.Name()).second)
            log::Warning("material \"" + material.Name() + "\" has no shader; nothing drawn");
        return false;
    }
    Upload(mesh);
    // Taken after Upload, which may rebuild the ranges.
    const auto& range = mesh.gpu().ranges[static_cast<std::size_t>(submesh)];
    bool drew = false;
    for (std::size_t pass = 0; pass < shader->passes().size(); ++pass) {
        // A pass whose program failed is skipped and the others still draw, so the result is true
        // if at least one pass drew.
        if (!BeginPass(*shader, pass, material, objectToWorld)) continue;
        glBindVertexArray(mesh.gpu().vao);
        // With an index buffer bound, the pointer argument is a byte offset: a range that starts
        // at index 6 begins at byte 24.
        glDrawElements(GL_TRIANGLES, range.count, GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(range.offset * sizeof(std::uint32_t)));
        ++stats_.drawCalls;
        // Counted per pass: a 12-triangle submesh under a two-pass shader adds 24.
        stats_.triangles += range.count / 3;
        drew = true;
    }
    glBindVertexArray(0);
    return drew;
}

bool Device::DrawGeometry(std::span<const UIVertex> vertices, std::span<const std::uint32_t> indices,
                          const Material& material, const glm::mat4& objectToWorld) {
    const Shader* shader = material.shader().get();
    if (!shader || vertices.empty() || indices.empty()) return false;
    // Done before any GL call, so a bad index throws with nothing drawn or changed, instead of
    // making the GPU read past the vertex buffer.
    for (auto i : indices)
        if (i >= vertices.size()) throw std::out_of_range("geometry index past the vertex list");
    auto& im = *impl_;
    glBindVertexArray(im.dynVao);
    glBindBuffer(GL_ARRAY_BUFFER, im.dynVbo);
    // glBufferData gives the buffer fresh storage each time, so draws already queued keep the data
    // they were issued with.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size_bytes()), vertices.data(),
                 GL_STREAM_DRAW);
    // Needs no bind of its own: the index buffer binding belongs to the vertex array bound above.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size_bytes()), indices.data(),
                 GL_STREAM_DRAW);
    bool drew = false;
    for (std::size_t pass = 0; pass < shader->passes().size(); ++pass) {
        if (!BeginPass(*shader, pass, material, objectToWorld)) continue;
        glBindVertexArray(im.dynVao);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, nullptr);
        ++stats_.drawCalls;
        stats_.triangles += static_cast<int>(indices.size() / 3);
        drew = true;
    }
    glBindVertexArray(0);
    return drew;
}

void Device::Finish() {
    glFinish();
}

void Device::BoundFramesInFlight(int frames) {
    auto& im = *impl_;
    const std::size_t ring = im.frameFences.size();
    // At most 7 of the 8 slots stay taken after a call, which leaves one free for the next fence.
    // A negative count becomes 0, which waits for the frame just ended; 20 becomes 7.
    const std::size_t keep = std::clamp<std::size_t>(static_cast<std::size_t>(std::max(frames, 0)), 0, ring - 1);
    if (GLsync f = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0)) {
        im.frameFences[(im.fenceHead + im.fenceCount) % ring] = f;
        ++im.fenceCount;
    }
    // With `frames` at 2 and two fences held, the new one makes three, so the oldest is waited for
    // and removed. It leaves the ring even if the wait failed or ran out of tries, so the loop
    // always ends.
    while (im.fenceCount > keep) {
        GLsync oldest = im.frameFences[im.fenceHead];
        // The first wait flushes, so the fence is sure to be on its way; a lost context gives up
        // after a second instead of hanging the frame.
        GLbitfield flags = GL_SYNC_FLUSH_COMMANDS_BIT;
        for (int tries = 0; tries < 100; ++tries) {
            const GLenum r = glClientWaitSync(oldest, flags, 10'000'000);  // 10 ms
            if (r == GL_ALREADY_SIGNALED || r == GL_CONDITION_SATISFIED || r == GL_WAIT_FAILED) break;
            flags = 0;
        }
        glDeleteSync(oldest);
        im.fenceHead = (im.fenceHead + 1) % ring;
        --im.fenceCount;
    }
}

std::vector<std::uint8_t> Device::ReadPixels(int x, int y, int width, int height) {
    // A zero or negative size gives an empty result with no GL call.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(std::max(width, 0)) * std::max(height, 0) * 4);
    if (out.empty()) return out;
    // Rows are packed without padding, whatever alignment was set before, to match the buffer's
    // size. An alignment of 8 would stretch a 3-pixel row from 12 to 16 bytes. The setting stays
    // in force afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
}

}  // namespace engine::gfx
