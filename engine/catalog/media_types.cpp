#include "engine/catalog/media_types.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <tiny_gltf.h>

#include <cstring>
#include <map>
#include <variant>

#include "engine/audio/audio_clip.h"
#include "engine/catalog/asset_types.h"
#include "engine/catalog/component_registry.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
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

template <class T>
std::vector<T> ReadAccessor(const tinygltf::Model& m, int index, int components, const std::string& what) {
    if (index < 0 || index >= static_cast<int>(m.accessors.size()))
        throw CatalogError(what + ": no accessor");
    const auto& acc = m.accessors[index];
    if (acc.bufferView < 0) throw CatalogError(what + ": accessor without data");
    const auto& view = m.bufferViews[acc.bufferView];
    const auto& buf = m.buffers[view.buffer];
    int compSize = tinygltf::GetComponentSizeInBytes(acc.componentType);
    int count = tinygltf::GetNumComponentsInType(acc.type);
    if (compSize <= 0 || count != components) throw CatalogError(what + ": unexpected accessor layout");
    std::size_t stride = view.byteStride ? view.byteStride : static_cast<std::size_t>(compSize * count);
    std::size_t start = view.byteOffset + acc.byteOffset;
    if (acc.count > 0 &&
        start + stride * (acc.count - 1) + static_cast<std::size_t>(compSize * count) > buf.data.size())
        throw CatalogError(what + ": accessor runs past its buffer");
    std::vector<T> out(acc.count);
    for (std::size_t i = 0; i < acc.count; ++i) {
        const unsigned char* p = buf.data.data() + start + stride * i;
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
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
                    std::memcpy(&out[i], p, 4);
                    break;
                default:
                    throw CatalogError(what + ": indices must be unsigned integers");
            }
        } else {
            if (acc.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT)
                throw CatalogError(what + ": expected floats");
            std::memcpy(&out[i], p, sizeof(T));
        }
    }
    return out;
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
    rapidjson::Document doc;
    doc.Parse(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    auto fail = [&](const std::string& what) { return CatalogError(file + ": " + what); };
    if (doc.HasParseError())
        throw fail(std::string("not JSON: ") + rapidjson::GetParseError_En(doc.GetParseError()));
    if (!doc.IsObject() || !doc.HasMember("shader") || !doc["shader"].IsString())
        throw fail("a material needs a \"shader\" name");
    MaterialData d;
    d.shader = doc["shader"].GetString();
    if (auto it = doc.FindMember("properties"); it != doc.MemberEnd()) {
        if (!it->value.IsObject()) throw fail("\"properties\" must be an object");
        for (auto& m : it->value.GetObject()) {
            std::string name = m.name.GetString();
            auto& v = m.value;
            if (v.IsNumber()) {
                d.props.emplace_back(name, static_cast<float>(v.GetDouble()));
            } else if (v.IsArray() && (v.Size() == 3 || v.Size() == 4)) {
                glm::vec4 c(0, 0, 0, 1);
                for (rapidjson::SizeType i = 0; i < v.Size(); ++i) {
                    if (!v[i].IsNumber()) throw fail("property \"" + name + "\": expected numbers");
                    c[static_cast<int>(i)] = static_cast<float>(v[i].GetDouble());
                }
                d.props.emplace_back(name, c);
            } else if (v.IsObject() && v.HasMember("asset") && v["asset"].IsString()) {
                d.props.emplace_back(name, std::string(v["asset"].GetString()));
            } else {
                throw fail("property \"" + name + "\": expected a number, a colour or {\"asset\": address}");
            }
        }
    }
    if (auto it = doc.FindMember("keywords"); it != doc.MemberEnd() && it->value.IsArray())
        for (auto& k : it->value.GetArray())
            if (k.IsString()) d.keywords.emplace_back(k.GetString());
    if (auto it = doc.FindMember("renderQueue"); it != doc.MemberEnd() && it->value.IsInt())
        d.renderQueue = it->value.GetInt();
    return d;
}

void SetMaterials(MeshRenderer& r, const std::vector<std::shared_ptr<Material>>& m) {
    r.SetSharedMaterials(m);
}

}  // namespace

std::shared_ptr<Mesh> ReadGltfMesh(std::span<const std::uint8_t> bytes, bool binary, std::string name) {
    tinygltf::TinyGLTF reader;
    tinygltf::Model model;
    std::string err, warn;
    bool ok =
        binary ? reader.LoadBinaryFromMemory(&model, &err, &warn, bytes.data(),
                                             static_cast<unsigned>(bytes.size()))
               : reader.LoadASCIIFromString(&model, &err, &warn, reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<unsigned>(bytes.size()), "");
    if (!ok) throw CatalogError(name + ": glTF: " + (err.empty() ? "cannot read" : err));
    if (model.meshes.empty()) throw CatalogError(name + ": glTF file without a mesh");
    auto mesh = std::make_shared<Mesh>(name);
    std::vector<glm::vec3> pos, nrm;
    std::vector<glm::vec2> uv;
    std::vector<std::vector<std::uint32_t>> subs;
    bool allNormals = true, allUv = true;
    for (auto& prim : model.meshes[0].primitives) {
        if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1) continue;
        auto p = prim.attributes.find("POSITION");
        if (p == prim.attributes.end()) throw CatalogError(name + ": a primitive has no positions");
        auto base = static_cast<std::uint32_t>(pos.size());
        auto v = ReadAccessor<glm::vec3>(model, p->second, 3, name);
        if (auto n = prim.attributes.find("NORMAL"); n != prim.attributes.end()) {
            auto nv = ReadAccessor<glm::vec3>(model, n->second, 3, name);
            nrm.insert(nrm.end(), nv.begin(), nv.end());
        } else {
            allNormals = false;
        }
        if (auto t = prim.attributes.find("TEXCOORD_0"); t != prim.attributes.end()) {
            auto tv = ReadAccessor<glm::vec2>(model, t->second, 2, name);
            uv.insert(uv.end(), tv.begin(), tv.end());
        } else {
            allUv = false;
        }
        std::vector<std::uint32_t> idx;
        if (prim.indices >= 0) {
            idx = ReadAccessor<std::uint32_t>(model, prim.indices, 1, name);
        } else {
            for (std::uint32_t i = 0; i < v.size(); ++i) idx.push_back(i);
        }
        for (auto& i : idx) i += base;
        pos.insert(pos.end(), v.begin(), v.end());
        subs.push_back(std::move(idx));
    }
    mesh->SetVertices(std::move(pos));
    if (allNormals && !nrm.empty()) mesh->SetNormals(std::move(nrm));
    if (allUv && !uv.empty()) mesh->SetUV(std::move(uv));
    mesh->SetSubMeshCount(static_cast<int>(subs.size()));
    for (std::size_t i = 0; i < subs.size(); ++i) mesh->SetTriangles(std::move(subs[i]), static_cast<int>(i));
    if (!allNormals) mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    return mesh;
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
            mesh = ReadGltfMesh(bytes, EndsWith(info.entry, ".glb"), AssetNameOf(info));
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
    auto& reg = BuiltinComponents();
    reg.Register<MeshFilter>("MeshFilter").Field("mesh", &MeshFilter::sharedMesh);
    reg.Register<MeshRenderer>("MeshRenderer").Property("materials", &SetMaterials);
}

}  // namespace engine::catalog
