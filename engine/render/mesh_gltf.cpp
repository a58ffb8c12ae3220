#include "engine/render/mesh_gltf.h"

#include "engine/render/gltf_file.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

namespace engine {
namespace {

MeshFileError GltfError(const std::string& file, const std::string& what) {
    return MeshFileError(file + ": glTF: " + what);
}

// ---------------------------------------------------------------- the file

// The parser checks a .glb's BIN chunk length against the file without the chunk's 8-byte header, so a
// length that overstates the chunk by up to 8 bytes would be copied from past the end of the data. The
// layout is checked here first; everything else about the header is left to the parser.
void CheckGlbChunks(std::span<const std::uint8_t> b, const std::string& file) {
    if (b.size() < 20) return;
    auto word = [&](std::uint64_t at) {
        std::uint32_t v;
        std::memcpy(&v, b.data() + at, 4);
        return std::uint64_t{v};
    };
    const std::uint64_t length = std::min<std::uint64_t>(word(8), b.size());
    const std::uint64_t jsonEnd = 20 + word(12);
    if (jsonEnd >= length) return;  // no BIN chunk, or a JSON chunk the parser refuses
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
    if (err) *err = "a glTF file's buffers must be embedded";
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

// The parser's reasons, as one log line: they end in newlines, and some quote a whole data URI.
std::string ParserReason(const std::string& err) {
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

}  // namespace

// The parsed file, with its buffers in memory. Readers of other parts of a file (skins, animation
// clips) start from here too.
tinygltf::Model ParseGltfFile(std::span<const std::uint8_t> bytes, bool binary, const std::string& file) {
    if (bytes.size() > std::numeric_limits<unsigned>::max()) throw GltfError(file, "file too large");
    if (binary) CheckGlbChunks(bytes, file);
    tinygltf::TinyGLTF parser;
    parser.SetFsCallbacks({&AnyPathExists, &SamePath, &ReadNoFile, &WriteNoFile, nullptr});
    parser.SetImageLoader(&SkipImage, nullptr);
    tinygltf::Model model;
    std::string err, warn;
    bool ok =
        binary ? parser.LoadBinaryFromMemory(&model, &err, &warn, bytes.data(),
                                             static_cast<unsigned>(bytes.size()))
               : parser.LoadASCIIFromString(&model, &err, &warn, reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<unsigned>(bytes.size()), "");
    if (!ok) throw GltfError(file, ParserReason(err));
    return model;
}

namespace {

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

// ---------------------------------------------------------------- the mesh

bool IsTriangles(const tinygltf::Primitive& prim) {
    return prim.mode == TINYGLTF_MODE_TRIANGLES || prim.mode == -1;
}

MeshFileError PrimitiveError(const std::string& file, std::size_t k, const std::string& why) {
    return GltfError(file, "primitive " + std::to_string(k) + ": " + why);
}

// The sizes first, from the accessors alone, so that a file cannot make the reader allocate more than the
// limits whatever its counts (one accessor may be named by any number of primitives).
void CheckMeshSize(const tinygltf::Model& model, const std::vector<tinygltf::Primitive>& prims,
                   const std::string& file) {
    auto countOf = [&](int accessor, std::size_t k, const char* what) {
        if (accessor < 0 || static_cast<std::size_t>(accessor) >= model.accessors.size())
            throw PrimitiveError(file, k, std::string(what) + ": no accessor " + std::to_string(accessor));
        return model.accessors[static_cast<std::size_t>(accessor)].count;
    };
    std::size_t vertexTotal = 0, indexTotal = 0;
    for (std::size_t k = 0; k < prims.size(); ++k) {
        if (!IsTriangles(prims[k])) continue;
        auto p = prims[k].attributes.find("POSITION");
        if (p == prims[k].attributes.end()) throw PrimitiveError(file, k, "no positions");
        std::size_t vertices = countOf(p->second, k, "POSITION");
        std::size_t indices = prims[k].indices >= 0 ? countOf(prims[k].indices, k, "indices") : vertices;
        if (vertices > kMaxMeshFileVertices - vertexTotal)
            throw GltfError(file, "more than " + std::to_string(kMaxMeshFileVertices) + " vertices");
        if (indices > kMaxMeshFileIndices - indexTotal)
            throw GltfError(file, "more than " + std::to_string(kMaxMeshFileIndices) + " indices");
        vertexTotal += vertices;
        indexTotal += indices;
    }
}

// The mesh's streams as its primitives are read one after the other. A stream that some primitive lacks
// is dropped (normals are then recalculated). Skinned meshes add their joint and weight streams here.
struct MeshStreams {
    std::vector<glm::vec3> positions, normals;
    std::vector<glm::vec2> uv;
    std::vector<std::vector<std::uint32_t>> submeshes;
    bool allNormals = true, allUv = true;
};

// An optional per-vertex stream of primitive `k`: one entry per vertex of this primitive, or the mesh's
// streams would shift out of step with its vertices. False when the primitive has none.
template <class T>
bool AppendStream(const tinygltf::Model& model, const tinygltf::Primitive& prim, const char* attribute,
                  int components, std::size_t vertices, std::size_t k, const std::string& file,
                  std::vector<T>& into) {
    auto it = prim.attributes.find(attribute);
    if (it == prim.attributes.end()) return false;
    auto values = ReadAccessor<T>(model, it->second, components, file, attribute);
    if (values.size() != vertices)
        throw PrimitiveError(file, k,
                             std::string(attribute) + " has " + std::to_string(values.size()) +
                                 " entries for " + std::to_string(vertices) + " positions");
    into.insert(into.end(), values.begin(), values.end());
    return true;
}

// The triangle list of primitive `k`, as indices into the whole mesh whose first `base` vertices belong
// to the primitives before it.
std::vector<std::uint32_t> ReadTriangles(const tinygltf::Model& model, const tinygltf::Primitive& prim,
                                         std::size_t vertices, std::uint32_t base, std::size_t k,
                                         const std::string& file) {
    std::vector<std::uint32_t> idx;
    if (prim.indices >= 0) {
        idx = ReadAccessor<std::uint32_t>(model, prim.indices, 1, file, "indices");
        // An index is into this primitive's own vertices; one past them would land in another
        // primitive's, which Mesh's own check could not tell from a right one.
        for (auto& i : idx) {
            if (i >= vertices)
                throw PrimitiveError(
                    file, k,
                    "index " + std::to_string(i) + " past its " + std::to_string(vertices) + " vertices");
            i += base;
        }
    } else {
        idx.resize(vertices);
        for (std::uint32_t i = 0; i < idx.size(); ++i) idx[i] = base + i;
    }
    if (idx.size() % 3 != 0)
        throw PrimitiveError(file, k,
                             std::to_string(idx.size()) + (prim.indices >= 0 ? " indices" : " vertices") +
                                 " do not make whole triangles");
    return idx;
}

void AppendPrimitive(const tinygltf::Model& model, const tinygltf::Primitive& prim, std::size_t k,
                     const std::string& file, MeshStreams& s) {
    auto v = ReadAccessor<glm::vec3>(model, prim.attributes.at("POSITION"), 3, file, "POSITION");
    if (!AppendStream(model, prim, "NORMAL", 3, v.size(), k, file, s.normals)) s.allNormals = false;
    if (!AppendStream(model, prim, "TEXCOORD_0", 2, v.size(), k, file, s.uv)) s.allUv = false;
    // Below kMaxMeshFileVertices, so neither the base nor base + index can wrap.
    const auto base = static_cast<std::uint32_t>(s.positions.size());
    auto triangles = ReadTriangles(model, prim, v.size(), base, k, file);
    s.positions.insert(s.positions.end(), v.begin(), v.end());
    s.submeshes.push_back(std::move(triangles));
}

std::shared_ptr<Mesh> BuildMesh(MeshStreams s, std::string name) {
    auto mesh = std::make_shared<Mesh>(std::move(name));
    mesh->SetVertices(std::move(s.positions));
    if (s.allNormals && !s.normals.empty()) mesh->SetNormals(std::move(s.normals));
    if (s.allUv && !s.uv.empty()) mesh->SetUV(std::move(s.uv));
    mesh->SetSubMeshCount(static_cast<int>(s.submeshes.size()));
    for (std::size_t i = 0; i < s.submeshes.size(); ++i)
        mesh->SetTriangles(std::move(s.submeshes[i]), static_cast<int>(i));
    if (!s.allNormals) mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    return mesh;
}

}  // namespace

std::shared_ptr<Mesh> ReadGltfMesh(std::span<const std::uint8_t> bytes, bool binary, std::string name,
                                   const std::string& file) {
    const tinygltf::Model model = ParseGltfFile(bytes, binary, file);
    if (model.meshes.empty()) throw MeshFileError(file + ": glTF file without a mesh");
    const auto& prims = model.meshes[0].primitives;
    CheckMeshSize(model, prims, file);
    MeshStreams streams;
    for (std::size_t k = 0; k < prims.size(); ++k)
        if (IsTriangles(prims[k])) AppendPrimitive(model, prims[k], k, file, streams);
    if (streams.submeshes.empty()) throw GltfError(file, "the mesh has no triangles");
    return BuildMesh(std::move(streams), std::move(name));
}

}  // namespace engine
