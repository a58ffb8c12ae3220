/*
 * Turns the bytes of textures, sounds, meshes and materials into engine objects by registering one
 * loader per asset type. A loader works in two steps: the registered lambda decodes or parses the
 * bytes, and the AssetFinish it returns hands over the object. Textures, sounds and meshes are
 * complete after the first step, so their finish ignores the asset lookup. A material is only
 * parsed to MaterialData at first, since its shader and textures are looked up in the finish.
 * Decoding errors leave as CatalogError with the file's entry in front.
 */
#include "engine/catalog/media_types.h"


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
#include "engine/render/mesh_gltf.h"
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
    // The length is compared first because the subtraction is unsigned and would wrap for a string
    // shorter than the tail.
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// The mesh reader's refusals as the catalog's errors, with the same text.
std::shared_ptr<Mesh> ReadGltf(std::span<const std::uint8_t> bytes, bool binary, std::string name,
                               const std::string& file) {
    try {
        return engine::ReadGltfMesh(bytes, binary, std::move(name), file);
    } catch (const MeshFileError& e) {
        throw CatalogError(e.what());
    }
}

// The plain data of a material file, read on a worker; the Material itself is made on the main thread.
struct MaterialData {
    std::string shader;
    // The alternative held decides the setter used in the finish: float goes to SetFloat, vec4 to
    // SetColor, string to SetTexture.
    std::vector<std::pair<std::string, std::variant<float, glm::vec4, std::string>>>
        props;  // string: texture
    std::vector<std::string> keywords;
    std::optional<int> renderQueue;
};

// Only "shader" is required, and top-level keys other than the four read here are ignored. Whether
// the shader exists and whether an address leads to a texture is left to the finish step.
MaterialData ParseMaterial(const Bytes& bytes, const std::string& file) {
    auto fail = [&](const std::string& what) { return CatalogError(file + ": " + what); };
    json::Value doc;
    try {
        doc = json::Value::Parse({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    } catch (const json::ParseError& e) {
        throw fail("not JSON: " + e.reason() + " at " + e.Where());
    }
    // A document that is not an object gives a null shader and is refused below, so the later Find
    // calls run on an object.
    const json::Value* shader = doc.IsObject() ? doc.Find("shader") : nullptr;
    if (!shader || !shader->IsString()) throw fail("a material needs a \"shader\" name");
    MaterialData d;
    d.shader = shader->AsString();
    // A number past float's range would not convert; JSON cannot spell NaN or infinity.
    auto toFloat = [&](const json::Value& v, const std::string& name) {
        double x = v.AsDouble();
        // The range is tested on the double, before the cast, because converting a value outside
        // float's range is undefined: 1e39 is refused, while 1e-50 passes and becomes 0.
        if (!(std::abs(x) <= std::numeric_limits<float>::max()))
            throw fail("property \"" + name + "\": " + std::to_string(x) + " is out of range");
        return static_cast<float>(x);
    };
    if (const json::Value* props = doc.Find("properties")) {
        if (!props->IsObject()) throw fail("\"properties\" must be an object");
        for (auto& [name, v] : props->members()) {
            // Null unless the value is an object with an "asset" key, so the last accepted case
            // below needs no object test of its own.
            const json::Value* asset = v.IsObject() ? v.Find("asset") : nullptr;
            if (v.IsNumber()) {
                d.props.emplace_back(name, toFloat(v, name));
            } else if (v.IsArray() && (v.size() == 3 || v.size() == 4)) {
                // Alpha starts at 1: [0.2, 0.4, 0.6] becomes (0.2, 0.4, 0.6, 1), and a fourth
                // number replaces the 1.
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
    // Copied before the next line moves `name` away, as the reader takes the text twice: for the
    // mesh and as the file.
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
        // The lambda shares ownership of the decoded texture, which keeps it alive until the
        // finish has run.
        return [tex](const ObjectTree::AssetLookup&) { return tex; };
    });
    RegisterAssetType("audio", [](const AssetInfo& info, Bytes bytes) -> AssetFinish {
        std::shared_ptr<AudioClip> clip;
        try {
            // The decoder takes std::byte, so the bytes are viewed as such without a copy. The
            // name goes in with them, so no SetName follows.
            clip = AudioClip::Decode(std::as_bytes(std::span(bytes)), AssetNameOf(info));
        } catch (const std::exception& e) {
            throw CatalogError(info.entry + ": " + e.what());
        }
        return [clip](const ObjectTree::AssetLookup&) { return clip; };
    });
    RegisterAssetType("mesh", [](const AssetInfo& info, Bytes bytes) -> AssetFinish {
        std::shared_ptr<Mesh> mesh;
        // An empty bundle marks a built-in mesh: the bytes are not looked at and the entry itself
        // names the primitive.
        if (info.bundle.empty()) {
            // The key is what follows the first colon, so "x:cube" gives "cube". Without a colon
            // find returns npos, npos + 1 wraps to 0, and the whole entry is the key.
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
        // `info` is only a reference, so the finish, which runs later, keeps its own copies of the
        // name and the entry.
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
                    // The result is null both when the address is not loaded and when it holds
                    // some other kind of asset, so one error covers the two cases.
                    auto tex = std::dynamic_pointer_cast<Texture>(deps(std::get<std::string>(value)));
                    if (!tex)
                        throw CatalogError(file + ": property \"" + prop + "\": \"" +
                                           std::get<std::string>(value) + "\" is not a loaded texture");
                    m->SetTexture(prop, tex);
                }
            }
            for (auto& k : data->keywords) m->EnableKeyword(k);
            // Tests whether the file gave a queue, not its value: an explicit 0 is applied, while
            // an absent key leaves the material's queue as it was constructed.
            if (data->renderQueue) m->SetRenderQueue(*data->renderQueue);
            return m;
        };
    });
}

}  // namespace engine::catalog
