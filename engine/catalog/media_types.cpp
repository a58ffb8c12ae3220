#include "engine/catalog/media_types.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <variant>

#include "engine/audio/audio_clip.h"
#include "engine/catalog/asset_types.h"
#include "engine/json/json.h"
#include "engine/render/material.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"

namespace engine::catalog {
namespace {

const std::map<std::string, PrimitiveType, std::less<>>& Primitives() {
    static const std::map<std::string, PrimitiveType, std::less<>> m = {
        {"cube", PrimitiveType::Cube},         {"sphere", PrimitiveType::Sphere},
        {"cylinder", PrimitiveType::Cylinder}, {"capsule", PrimitiveType::Capsule},
        {"cone", PrimitiveType::Cone},         {"torus", PrimitiveType::Torus},
        {"plane", PrimitiveType::Plane},       {"quad", PrimitiveType::Quad}};
    return m;
}

bool EndsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// What one mesh file may make, checked from the accessors' counts before any data is read: far more than a
// game mesh needs, far less than would exhaust a phone's memory.
constexpr std::size_t kMaxVertices = std::size_t{1} << 22;
constexpr std::size_t kMaxIndices = std::size_t{1} << 24;

CatalogError GltfError(const std::string& file, const std::string& what) {
    return CatalogError(file + ": glTF: " + what);
}

// One attribute or index list of a primitive, as T. Everything about the accessor comes from the file, so
// every index and range is checked (with arithmetic that cannot wrap) before anything is allocated or read.
template <class T>
std::vector<T> ReadAccessor(const tinygltf::Model& m, int index, int components, const std::string& file,
                            const std::string& what) {
    auto fail = [&](const std::string& why) {
        return GltfError(file, what + " accessor " + std::to_string(index) + ": " + why);
    };
    if (index < 0 || static_cast<std::size_t>(index) >= m.accessors.size()) throw fail("no such accessor");
    const auto& acc = m.accessors[static_cast<std::size_t>(index)];
    if (acc.sparse.isSparse) throw fail("sparse accessors are not supported");
    if (acc.bufferView < 0 || static_cast<std::size_t>(acc.bufferView) >= m.bufferViews.size())
        throw fail("no buffer view " + std::to_string(acc.bufferView));
    const auto& view = m.bufferViews[static_cast<std::size_t>(acc.bufferView)];
    if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= m.buffers.size())
        throw fail("its buffer view names no buffer " + std::to_string(view.buffer));
    const auto& buf = m.buffers[static_cast<std::size_t>(view.buffer)];
    if (tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(acc.type)) != components)
        throw fail("expected " + std::to_string(components) + " components per element");
    if constexpr (std::is_same_v<T, std::uint32_t>) {
        if (acc.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
            acc.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
            acc.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)
            throw fail("indices must be unsigned integers");
    } else {
        static_assert(sizeof(T) == sizeof(float) * T::length());
        if (acc.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT) throw fail("expected floats");
    }
    const auto element = static_cast<std::size_t>(tinygltf::GetComponentSizeInBytes(
                             static_cast<std::uint32_t>(acc.componentType))) *
                         static_cast<std::size_t>(components);
    const std::size_t stride = view.byteStride ? view.byteStride : element;
    if (stride < element)
        throw fail("a byte stride of " + std::to_string(stride) + " is less than its " +
                   std::to_string(element) + "-byte elements");
    const std::size_t size = buf.data.size();
    if (view.byteOffset > size || view.byteLength > size - view.byteOffset)
        throw fail("its buffer view runs past its buffer");
    if (acc.count == 0) return {};
    const std::size_t room = view.byteLength;
    if (acc.byteOffset > room || element > room - acc.byteOffset ||
        acc.count - 1 > (room - acc.byteOffset - element) / stride)
        throw fail(std::to_string(acc.count) + " elements run past its buffer view");
    const unsigned char* first = buf.data.data() + view.byteOffset + acc.byteOffset;
    std::vector<T> out(acc.count);
    for (std::size_t i = 0; i < acc.count; ++i) {
        const unsigned char* p = first + stride * i;
        if constexpr (std::is_same_v<T, std::uint32_t>) {
            switch (acc.componentType) {
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                    out[i] = *p;
                    break;
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                    std::uint16_t v;
                    std::memcpy(&v, p, 2);
                    out[i] = v;
                    break;
                }
                default:
                    std::memcpy(&out[i], p, 4);
                    break;
            }
        } else {
            std::memcpy(&out[i], p, sizeof(T));
        }
    }
    return out;
}

// The reader checks a .glb's BIN chunk length against the file without the chunk's 8-byte header, so a
// length that overstates the chunk by up to 8 bytes would be copied from past the end of the data. The
// layout is checked here first; everything else about the header is left to the reader.
void CheckGlbChunks(std::span<const std::uint8_t> b, const std::string& file) {
    if (b.size() < 20) return;
    auto word = [&](std::uint64_t at) {
        std::uint32_t v;
        std::memcpy(&v, b.data() + at, 4);
        return std::uint64_t{v};
    };
    const std::uint64_t length = std::min<std::uint64_t>(word(8), b.size());
    const std::uint64_t jsonEnd = 20 + word(12);
    if (jsonEnd >= length) return;  // no BIN chunk, or a JSON chunk the reader refuses
    if (jsonEnd + 8 > length || jsonEnd + 8 + word(jsonEnd) > length)
        throw GltfError(file, "the BIN chunk runs past the end of the file");
}

// A mesh file carries everything it needs: nothing else on this machine is read for it, and its images
// (which no mesh uses) are not decoded.
bool AnyPathExists(const std::string&, void*) {
    return true;
}
std::string SamePath(const std::string& path, void*) {
    return path;
}
bool ReadNoFile(std::vector<unsigned char>*, std::string* err, const std::string&, void*) {
    if (err) *err = "a mesh file's buffers must be embedded";
    return false;
}
bool WriteNoFile(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    if (err) *err = "not written";
    return false;
}
bool SkipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int,
               void*) {
    return true;
}

// The reader's reasons, as one log line: they end in newlines, and some quote a whole data URI.
std::string ReaderReason(const std::string& err) {
    constexpr std::size_t kMax = 240;
    std::string out;
    for (char c : err) {
        if (c == '\n' || c == '\r') {
            if (!out.empty() && out.back() != ' ') out += "; ";
        } else {
            out += c;
        }
    }
    while (!out.empty() && (out.back() == ' ' || out.back() == ';')) out.pop_back();
    if (out.size() > kMax) out = out.substr(0, kMax) + "...";
    return out.empty() ? "cannot read" : out;
}

bool IsTriangles(const tinygltf::Primitive& prim) {
    return prim.mode == TINYGLTF_MODE_TRIANGLES || prim.mode == -1;
}

std::shared_ptr<Mesh> ReadGltf(std::span<const std::uint8_t> bytes, bool binary, std::string name,
                               const std::string& file) {
    if (bytes.size() > std::numeric_limits<unsigned>::max()) throw GltfError(file, "file too large");
    if (binary) CheckGlbChunks(bytes, file);
    tinygltf::TinyGLTF reader;
    reader.SetFsCallbacks({&AnyPathExists, &SamePath, &ReadNoFile, &WriteNoFile, nullptr});
    reader.SetImageLoader(&SkipImage, nullptr);
    tinygltf::Model model;
    std::string err, warn;
    bool ok =
        binary ? reader.LoadBinaryFromMemory(&model, &err, &warn, bytes.data(),
                                             static_cast<unsigned>(bytes.size()))
               : reader.LoadASCIIFromString(&model, &err, &warn, reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<unsigned>(bytes.size()), "");
    if (!ok) throw GltfError(file, ReaderReason(err));
    if (model.meshes.empty()) throw CatalogError(file + ": glTF file without a mesh");
    const auto& prims = model.meshes[0].primitives;
    auto primFail = [&](std::size_t k, const std::string& why) {
        return GltfError(file, "primitive " + std::to_string(k) + ": " + why);
    };
    auto countOf = [&](int accessor, std::size_t k, const char* what) {
        if (accessor < 0 || static_cast<std::size_t>(accessor) >= model.accessors.size())
            throw primFail(k, std::string(what) + ": no accessor " + std::to_string(accessor));
        return model.accessors[static_cast<std::size_t>(accessor)].count;
    };

    // The sizes first, from the accessors alone, so that a file cannot make the loader allocate more
    // than the limits whatever its counts (one accessor may be named by any number of primitives).
    std::size_t vertexTotal = 0, indexTotal = 0;
    for (std::size_t k = 0; k < prims.size(); ++k) {
        if (!IsTriangles(prims[k])) continue;
        auto p = prims[k].attributes.find("POSITION");
        if (p == prims[k].attributes.end()) throw primFail(k, "no positions");
        std::size_t vertices = countOf(p->second, k, "POSITION");
        std::size_t indices = prims[k].indices >= 0 ? countOf(prims[k].indices, k, "indices") : vertices;
        if (vertices > kMaxVertices - vertexTotal)
            throw GltfError(file, "more than " + std::to_string(kMaxVertices) + " vertices");
        if (indices > kMaxIndices - indexTotal)
            throw GltfError(file, "more than " + std::to_string(kMaxIndices) + " indices");
        vertexTotal += vertices;
        indexTotal += indices;
    }

    std::vector<glm::vec3> pos, nrm;
    std::vector<glm::vec2> uv;
    std::vector<std::vector<std::uint32_t>> subs;
    bool allNormals = true, allUv = true;
    for (std::size_t k = 0; k < prims.size(); ++k) {
        const auto& prim = prims[k];
        if (!IsTriangles(prim)) continue;
        auto v = ReadAccessor<glm::vec3>(model, prim.attributes.at("POSITION"), 3, file, "POSITION");
        // Each stream is one entry per vertex of this primitive, or the mesh's streams would shift out of
        // step with its vertices.
        auto sameCount = [&](std::size_t n, const char* what) {
            if (n != v.size())
                throw primFail(k, std::string(what) + " has " + std::to_string(n) + " entries for " +
                                      std::to_string(v.size()) + " positions");
        };
        if (auto n = prim.attributes.find("NORMAL"); n != prim.attributes.end()) {
            auto nv = ReadAccessor<glm::vec3>(model, n->second, 3, file, "NORMAL");
            sameCount(nv.size(), "NORMAL");
            nrm.insert(nrm.end(), nv.begin(), nv.end());
        } else {
            allNormals = false;
        }
        if (auto t = prim.attributes.find("TEXCOORD_0"); t != prim.attributes.end()) {
            auto tv = ReadAccessor<glm::vec2>(model, t->second, 2, file, "TEXCOORD_0");
            sameCount(tv.size(), "TEXCOORD_0");
            uv.insert(uv.end(), tv.begin(), tv.end());
        } else {
            allUv = false;
        }
        // Below kMaxVertices, so neither the base nor base + index can wrap.
        const auto base = static_cast<std::uint32_t>(pos.size());
        std::vector<std::uint32_t> idx;
        if (prim.indices >= 0) {
            idx = ReadAccessor<std::uint32_t>(model, prim.indices, 1, file, "indices");
            // An index is into this primitive's own vertices; one past them would land in another
            // primitive's, which Mesh's own check could not tell from a right one.
            for (auto& i : idx) {
                if (i >= v.size())
                    throw primFail(k, "index " + std::to_string(i) + " past its " + std::to_string(v.size()) +
                                          " vertices");
                i += base;
            }
        } else {
            idx.resize(v.size());
            for (std::uint32_t i = 0; i < idx.size(); ++i) idx[i] = base + i;
        }
        if (idx.size() % 3 != 0)
            throw primFail(k, std::to_string(idx.size()) + (prim.indices >= 0 ? " indices" : " vertices") +
                                  " do not make whole triangles");
        pos.insert(pos.end(), v.begin(), v.end());
        subs.push_back(std::move(idx));
    }
    if (subs.empty()) throw GltfError(file, "the mesh has no triangles");
    auto mesh = std::make_shared<Mesh>(std::move(name));
    mesh->SetVertices(std::move(pos));
    if (allNormals && !nrm.empty()) mesh->SetNormals(std::move(nrm));
    if (allUv && !uv.empty()) mesh->SetUV(std::move(uv));
    mesh->SetSubMeshCount(static_cast<int>(subs.size()));
    for (std::size_t i = 0; i < subs.size(); ++i) mesh->SetTriangles(std::move(subs[i]), static_cast<int>(i));
    if (!allNormals) mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    return mesh;
}

// The plain data of a material file, read on a worker; the Material itself is made on the main thread.
struct MaterialData {
    std::string shader;
    std::vector<std::pair<std::string, std::variant<float, glm::vec4, std::string>>>
        props;  // string: texture
    std::vector<std::string> keywords;
    std::optional<int> renderQueue;
};

MaterialData ParseMaterial(const Bytes& bytes, const std::string& file) {
    auto fail = [&](const std::string& what) { return CatalogError(file + ": " + what); };
    json::Value doc;
    try {
        doc = json::Value::Parse({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    } catch (const json::ParseError& e) {
        throw fail("not JSON: " + e.reason() + " at " + e.Where());
    }
    const json::Value* shader = doc.IsObject() ? doc.Find("shader") : nullptr;
    if (!shader || !shader->IsString()) throw fail("a material needs a \"shader\" name");
    MaterialData d;
    d.shader = shader->AsString();
    // A number past float's range would not convert; JSON cannot spell NaN or infinity.
    auto toFloat = [&](const json::Value& v, const std::string& name) {
        double x = v.AsDouble();
        if (!(std::abs(x) <= std::numeric_limits<float>::max()))
            throw fail("property \"" + name + "\": " + std::to_string(x) + " is out of range");
        return static_cast<float>(x);
    };
    if (const json::Value* props = doc.Find("properties")) {
        if (!props->IsObject()) throw fail("\"properties\" must be an object");
        for (auto& [name, v] : props->members()) {
            const json::Value* asset = v.IsObject() ? v.Find("asset") : nullptr;
            if (v.IsNumber()) {
                d.props.emplace_back(name, toFloat(v, name));
            } else if (v.IsArray() && (v.size() == 3 || v.size() == 4)) {
                glm::vec4 c(0, 0, 0, 1);
                for (std::size_t i = 0; i < v.size(); ++i) {
                    if (!v.elements()[i].IsNumber()) throw fail("property \"" + name + "\": expected numbers");
                    c[static_cast<int>(i)] = toFloat(v.elements()[i], name);
                }
                d.props.emplace_back(name, c);
            } else if (asset && asset->IsString()) {
                d.props.emplace_back(name, asset->AsString());
            } else {
                throw fail("property \"" + name + "\": expected a number, a colour or {\"asset\": address}");
            }
        }
    }
    if (const json::Value* keywords = doc.Find("keywords")) {
        if (!keywords->IsArray()) throw fail("\"keywords\" must be a list of strings");
        for (auto& k : keywords->elements()) {
            if (!k.IsString()) throw fail("\"keywords\" must be a list of strings");
            d.keywords.push_back(k.AsString());
        }
    }
    if (const json::Value* queue = doc.Find("renderQueue")) {
        if (!queue->ToInt32()) throw fail("\"renderQueue\" must be an integer");
        d.renderQueue = *queue->ToInt32();
    }
    return d;
}

}  // namespace

std::shared_ptr<Mesh> ReadGltfMesh(std::span<const std::uint8_t> bytes, bool binary, std::string name) {
    std::string file = name;
    return ReadGltf(bytes, binary, std::move(name), file);
}

void RegisterMediaTypes() {
    RegisterAssetType("texture", [](const AssetInfo& info, Bytes bytes) -> AssetFinish {
        std::shared_ptr<Texture2D> tex;
        try {
            tex = Texture2D::Decode(bytes);
        } catch (const std::exception& e) {
            throw CatalogError(info.entry + ": " + e.what());
        }
        tex->SetName(AssetNameOf(info));
        return [tex](const ObjectTree::AssetLookup&) { return tex; };
    });
    RegisterAssetType("audio", [](const AssetInfo& info, Bytes bytes) -> AssetFinish {
        std::shared_ptr<AudioClip> clip;
        try {
            clip = AudioClip::Decode(std::as_bytes(std::span(bytes)), AssetNameOf(info));
        } catch (const std::exception& e) {
            throw CatalogError(info.entry + ": " + e.what());
        }
        return [clip](const ObjectTree::AssetLookup&) { return clip; };
    });
    RegisterAssetType("mesh", [](const AssetInfo& info, Bytes bytes) -> AssetFinish {
        std::shared_ptr<Mesh> mesh;
        if (info.bundle.empty()) {
            auto it = Primitives().find(info.entry.substr(info.entry.find(':') + 1));
            if (it == Primitives().end())
                throw CatalogError(info.address + ": no built-in mesh " + info.entry);
            mesh = Mesh::CreatePrimitive(it->second);
            mesh->SetName(AssetNameOf(info));
        } else {
            mesh = ReadGltf(bytes, EndsWith(info.entry, ".glb"), AssetNameOf(info), info.entry);
        }
        return [mesh](const ObjectTree::AssetLookup&) { return mesh; };
    });
    RegisterAssetType("material", [](const AssetInfo& info, Bytes bytes) -> AssetFinish {
        auto data = std::make_shared<MaterialData>(ParseMaterial(bytes, info.entry));
        std::string name = AssetNameOf(info), file = info.entry;
        // Shaders live in the renderer's registry, which belongs to the main thread.
        return [data, name, file](const ObjectTree::AssetLookup& deps) -> std::shared_ptr<Object> {
            auto shader = Shader::Find(data->shader);
            if (!shader) throw CatalogError(file + ": no shader named \"" + data->shader + "\"");
            auto m = std::make_shared<Material>(shader);
            m->SetName(name);
            for (auto& [prop, value] : data->props) {
                if (auto* f = std::get_if<float>(&value)) {
                    m->SetFloat(prop, *f);
                } else if (auto* c = std::get_if<glm::vec4>(&value)) {
                    m->SetColor(prop, Color(*c));
                } else {
                    auto tex = std::dynamic_pointer_cast<Texture>(deps(std::get<std::string>(value)));
                    if (!tex)
                        throw CatalogError(file + ": property \"" + prop + "\": \"" +
                                           std::get<std::string>(value) + "\" is not a loaded texture");
                    m->SetTexture(prop, tex);
                }
            }
            for (auto& k : data->keywords) m->EnableKeyword(k);
            if (data->renderQueue) m->SetRenderQueue(*data->renderQueue);
            return m;
        };
    });
}

}  // namespace engine::catalog
