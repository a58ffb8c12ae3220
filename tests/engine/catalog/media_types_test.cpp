// The media asset types on hand-made files, through the decoders the catalog uses: glTF meshes (text and
// binary, and tables of damaged ones), textures, audio clips and material files; and through a packed
// catalog a damaged mesh beside a good one.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/catalog/asset_types.h"
#include "engine/catalog/catalog.h"
#include "engine/catalog/media_types.h"
#include "engine/catalog/text_asset.h"
#include "engine/core/log.h"
#include "engine/crypto/crypto.h"
#include "engine/json/json.h"
#include "engine/render/image_io.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/texture.h"
#include "tests/engine/catalog/content_fixture.h"

using namespace engine::catalog;
using namespace testing_catalog;

namespace {

// Runs the registered decoder of `type` on `bytes` as the bundle entry `entry`, then its finishing step.
std::shared_ptr<engine::Object> Decode(
    const std::string& type, const std::string& entry, Bytes bytes,
    const ObjectTree::AssetLookup& deps = [](std::string_view) {
        // By default no dependency is found, which is enough for types that refer to no other
        // asset.
        return std::shared_ptr<engine::Object>();
    }) {
    AssetInfo info;
    info.address = "media/" + entry;
    info.type = type;
    info.bundle = "media";
    // The entry supplies both the object's name, "pair" for meshes/pair.gltf, and the file name
    // that opens an error message.
    info.entry = entry;
    auto decoder = FindAssetType(type);
    // A type that was not registered is a mistake in the test, so it gets an exception other than
    // the CatalogError that damaged content gives.
    if (!decoder) throw std::logic_error("no decoder for " + type);
    // Decoding has two stages: the decoder turns bytes into a finishing step, and that step takes
    // the dependency lookup and gives the object.
    return decoder(info, std::move(bytes))(deps);
}

// The message of the CatalogError that decoding gives, or a description of what happened instead.
std::string DecodeError(
    const std::string& type, const std::string& entry, Bytes bytes,
    const ObjectTree::AssetLookup& deps = [](std::string_view) {
        return std::shared_ptr<engine::Object>();
    }) {
    try {
        Decode(type, entry, std::move(bytes), deps);
    } catch (const CatalogError& e) {
        return e.what();
    } catch (const std::exception& e) {
        // The added prefix makes callers' checks for a message starting with the file name fail,
        // so a wrong kind of exception cannot pass as the expected error.
        return std::string("not a CatalogError: ") + e.what();
    }
    return "no error";
}

// The length comes from the view, so zero bytes inside binary content such as a PNG are kept and
// no terminator is added.
Bytes ToBytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

struct MediaTypes : ::testing::Test {
    // The decoder registry is shared by the whole process, so one registration before the first
    // test of a suite is enough. Suites whose fixture derives from this one get it too.
    static void SetUpTestSuite() { RegisterMediaTypes(); }
};

// ---- glTF ----

template <class T>
void Append(Bytes& out, std::initializer_list<T> values) {
    for (T v : values) {
        std::uint8_t b[sizeof(T)];
        // The bytes are copied in the host's order, while glTF is little-endian, so these files
        // come out right on a little-endian host.
        std::memcpy(b, &v, sizeof(T));
        out.insert(out.end(), b, b + sizeof(T));
    }
    while (out.size() % 4 != 0) out.push_back(0);
}

// A mesh of two primitives: a quad (4 vertices, six 16-bit indices) and a triangle (3 vertices, three 32-bit
// indices), each with normals and texture coordinates. Accessor i reads buffer view i:
//   0-2 quad POSITION, NORMAL, TEXCOORD_0     3-5 triangle POSITION, NORMAL, TEXCOORD_0
//   6 quad indices (16-bit)   7 triangle indices (32-bit)
//   8 16-bit indices {0, 1, 5} and 9 32-bit indices {0, 1, 0xffffffff}, which the mesh does not use.
struct TwoPrimitives {
    Bytes bin;
    std::string json;  // without the buffer's "uri": see Text and Glb

    // Builds the binary buffer first and then the JSON that describes it, so the offsets and
    // lengths in the JSON are measured, not written by hand. The blocks take 268 bytes in all.
    TwoPrimitives() {
        struct Block {
            std::size_t offset, length;
        };
        std::vector<Block> blocks;
        // Records where a block starts and how long it is, padding included. The order of the
        // calls below fixes the buffer view numbers, so a new block belongs at the end.
        auto add = [&](auto fill) {
            std::size_t at = bin.size();
            fill();
            blocks.push_back({at, bin.size() - at});
        };
        add([&] { Append<float>(bin, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}); });
        add([&] { Append<float>(bin, {0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1}); });
        add([&] { Append<float>(bin, {0, 0, 1, 0, 1, 1, 0, 1}); });
        add([&] { Append<float>(bin, {2, 0, 0, 3, 0, 0, 2, 1, 0}); });
        add([&] { Append<float>(bin, {0, 1, 0, 0, 1, 0, 0, 1, 0}); });
        add([&] { Append<float>(bin, {0.5f, 0.5f, 0.25f, 0.25f, 0.75f, 0.75f}); });
        // The quad as two triangles, 0 2 1 and 0 3 2, that share the edge from vertex 0 to vertex
        // 2.
        add([&] { Append<std::uint16_t>(bin, {0, 2, 1, 0, 3, 2}); });
        add([&] { Append<std::uint32_t>(bin, {0, 2, 1}); });
        // Index 5 is past the quad's 4 vertices but within the mesh's 7, so only a check against
        // the primitive's own count finds it. The three indices take 6 bytes and are padded to 8.
        add([&] { Append<std::uint16_t>(bin, {0, 1, 5}); });
        // Added to 4, the triangle's first vertex, this index gives 3 in 32-bit arithmetic, which
        // looks like an ordinary vertex of the quad.
        add([&] { Append<std::uint32_t>(bin, {0, 1, 0xffffffffu}); });

        struct Acc {
            int type;  // components
            int componentType, count;
        };
        // The component types are glTF's codes: 5126 for float, 5123 for unsigned 16-bit and 5125
        // for unsigned 32-bit. The count is in elements, so the quad's positions count 4, not 12.
        const Acc accs[] = {{3, 5126, 4}, {3, 5126, 4}, {2, 5126, 4}, {3, 5126, 3}, {3, 5126, 3},
                            {2, 5126, 3}, {1, 5123, 6}, {1, 5125, 3}, {1, 5123, 3}, {1, 5125, 3}};
        // The empty first name lets the number of components serve directly as the index.
        const char* typeNames[] = {"", "SCALAR", "VEC2", "VEC3"};
        json = R"({"asset": {"version": "2.0"}, "buffers": [{"byteLength": )" + std::to_string(bin.size()) +
               R"(}], "bufferViews": [)";
        for (std::size_t i = 0; i < blocks.size(); ++i)
            json += std::string(i ? ", " : "") + R"({"buffer": 0, "byteOffset": )" +
                    std::to_string(blocks[i].offset) + R"(, "byteLength": )" +
                    std::to_string(blocks[i].length) + "}";
        json += R"(], "accessors": [)";
        // Accessor i names buffer view i, so an edit in a test can use one number for both.
        for (std::size_t i = 0; i < std::size(accs); ++i)
            json += std::string(i ? ", " : "") + R"({"bufferView": )" + std::to_string(i) +
                    R"(, "componentType": )" + std::to_string(accs[i].componentType) + R"(, "count": )" +
                    std::to_string(accs[i].count) + R"(, "type": ")" + typeNames[accs[i].type] + R"("})";
        json += R"(], "meshes": [{"primitives": [
            {"attributes": {"POSITION": 0, "NORMAL": 1, "TEXCOORD_0": 2}, "indices": 6},
            {"attributes": {"POSITION": 3, "NORMAL": 4, "TEXCOORD_0": 5}, "indices": 7}]}]})";
    }

    // `v` with the value at `path` (a JSON pointer's segments) replaced by `with`, or removed when null.
    static engine::json::Value Replaced(const engine::json::Value& v, std::span<const std::string> path,
                                        const engine::json::Value* with) {
        // With the path used up the new value takes the place of the old one. `with` must not be
        // null here; the recursive calls below reach an empty path only when it is set.
        if (path.empty()) return *with;
        const std::string& key = path.front();
        if (v.IsArray()) {
            auto out = engine::json::Value::Array();
            for (std::size_t i = 0; i < v.size(); ++i) {
                // The segment is compared as decimal text. Leaving out the matching element moves
                // the later ones down by one, and an index past the end changes nothing.
                if (std::to_string(i) != key)
                    out.Push(v.elements()[i]);
                else if (path.size() > 1 || with)
                    out.Push(Replaced(v.elements()[i], path.subspan(1), with));
            }
            return out;
        }
        auto out = engine::json::Value::Object();
        bool found = false;
        for (auto& [k, m] : v.members()) {
            if (k != key) {
                out.Set(k, m);
            } else if (path.size() > 1 || with) {
                // A removal ends by not copying the member; with more segments to go the member is
                // rebuilt with the change further down.
                out.Set(k, Replaced(m, path.subspan(1), with));
                found = true;
            }
        }
        // Only the last segment can add a member, as "byteStride" does on a view that had none. A
        // missing member earlier in the path leaves the document as it was.
        if (!found && path.size() == 1 && with) out.Set(key, *with);
        return out;
    }

    // `json` with each edit applied: a JSON pointer and the JSON text of its new value, or null to remove it.
    static std::string Edited(const std::string& json,
                              const std::vector<std::pair<std::string, const char*>>& edits) {
        auto doc = engine::json::Value::Parse(json);
        // Edits apply in order, each to the result of the one before, so a later edit of the same
        // place wins.
        for (auto& [pointer, value] : edits) {
            std::vector<std::string> path;
            // Starting at 1 skips the leading slash: "/accessors/0/count" gives "accessors", "0"
            // and "count". The escapes of JSON pointers are not handled, so a key with a slash in
            // it cannot be named.
            for (std::size_t at = 1; at <= pointer.size();) {
                std::size_t end = pointer.find('/', at);
                if (end == std::string::npos) end = pointer.size();
                path.push_back(pointer.substr(at, end - at));
                at = end + 1;
            }
            // Holds the parsed value while Replaced uses a pointer to it. A null pointer means
            // removal, which is different from the JSON text null.
            std::optional<engine::json::Value> with;
            if (value) with = engine::json::Value::Parse(value);
            doc = Replaced(doc, path, with ? &*with : nullptr);
        }
        return doc.Write();
    }

    // A .gltf with the buffer embedded as a data URI.
    std::string Text(const std::vector<std::pair<std::string, const char*>>& edits = {}) const {
        // The inner quotes are needed because an edit's value is JSON text, here a string.
        std::string uri =
            "\"data:application/octet-stream;base64," + engine::crypto::Base64Encode(bin) + "\"";
        // The URI goes first so that a test's own edit of /buffers/0/uri replaces it. The list
        // only points into `uri`, which therefore has to live until Edited returns.
        std::vector<std::pair<std::string, const char*>> all{{"/buffers/0/uri", uri.c_str()}};
        all.insert(all.end(), edits.begin(), edits.end());
        return Edited(json, all);
    }

    // A .glb: the header, the JSON chunk and the BIN chunk. `binLength` overrides the BIN chunk's length
    // field.
    static Bytes Glb(std::string json, const Bytes& bin, std::optional<std::uint32_t> binLength = {}) {
        while (json.size() % 4 != 0) json += ' ';
        Bytes out;
        auto word = [&](std::uint32_t v) { Append<std::uint32_t>(out, {v}); };
        word(0x46546C67);  // "glTF"
        word(2);
        // The whole file's length: a 12-byte header, two chunk headers of 8 bytes each and both
        // contents. It stays true even when `binLength` makes the BIN chunk claim something else.
        word(static_cast<std::uint32_t>(12 + 8 + json.size() + 8 + bin.size()));
        word(static_cast<std::uint32_t>(json.size()));
        word(0x4E4F534A);  // "JSON"
        // The JSON was padded with spaces to a multiple of 4, so the next word follows it
        // directly; otherwise Append would slip zero bytes in after that word.
        out.insert(out.end(), json.begin(), json.end());
        word(binLength.value_or(static_cast<std::uint32_t>(bin.size())));
        word(0x004E4942);  // "BIN\0"
        out.insert(out.end(), bin.begin(), bin.end());
        return out;
    }
    // The buffer has no URI in this JSON, so its bytes come from the BIN chunk.
    Bytes Glb() const { return Glb(json, bin); }
};

std::shared_ptr<engine::Mesh> DecodeMesh(const std::string& entry, Bytes bytes) {
    auto mesh = std::dynamic_pointer_cast<engine::Mesh>(Decode("mesh", entry, std::move(bytes)));
    // Throwing stops the test here, before a caller uses a null mesh.
    if (!mesh) throw std::logic_error("the mesh type gave no mesh");
    return mesh;
}

// Checks the merged mesh against the blocks built above: vertices 0 to 3 are the quad and 4 to 6
// the triangle. A failed ASSERT leaves only this helper, and the calling test goes on.
void ExpectTwoPrimitives(const engine::Mesh& mesh) {
    ASSERT_EQ(mesh.vertices().size(), 7u);
    EXPECT_EQ(mesh.vertices()[2], glm::vec3(1, 1, 0));
    EXPECT_EQ(mesh.vertices()[5], glm::vec3(3, 0, 0));
    ASSERT_EQ(mesh.subMeshCount(), 2);
    EXPECT_EQ(mesh.GetTriangles(0), (std::vector<std::uint32_t>{0, 2, 1, 0, 3, 2}));
    // The second primitive's indices follow the first one's vertices.
    EXPECT_EQ(mesh.GetTriangles(1), (std::vector<std::uint32_t>{4, 6, 5}));
    ASSERT_EQ(mesh.normals().size(), 7u);
    EXPECT_EQ(mesh.normals()[0], glm::vec3(0, 0, -1));
    EXPECT_EQ(mesh.normals()[4], glm::vec3(0, 1, 0));
    ASSERT_EQ(mesh.uv().size(), 7u);
    EXPECT_EQ(mesh.uv()[2], glm::vec2(1, 1));
    EXPECT_EQ(mesh.uv()[6], glm::vec2(0.75f, 0.75f));
    // The quad covers x from 0 to 1 and the triangle x from 2 to 3, so these bounds need both
    // primitives.
    EXPECT_EQ(mesh.bounds().min(), glm::vec3(0, 0, 0));
    EXPECT_EQ(mesh.bounds().max(), glm::vec3(3, 1, 0));
}

// The same content goes in as JSON with an embedded buffer and as a binary file, and both must
// give the same mesh. The name is the entry without its folder and extension.
TEST_F(MediaTypes, GltfTextAndBinaryGiveOneSubmeshPerPrimitive) {
    TwoPrimitives gltf;
    auto text = DecodeMesh("meshes/pair.gltf", ToBytes(gltf.Text()));
    EXPECT_EQ(text->Name(), "pair");
    ExpectTwoPrimitives(*text);

    auto glb = DecodeMesh("meshes/pair.glb", gltf.Glb());
    EXPECT_EQ(glb->Name(), "pair");
    ExpectTwoPrimitives(*glb);

    // ReadGltfMesh is the same reader.
    auto bytes = gltf.Glb();
    ExpectTwoPrimitives(*ReadGltfMesh(bytes, true, "pair"));
}

TEST_F(MediaTypes, GltfVariantsThatStillLoad) {
    TwoPrimitives gltf;
    // No indices: the vertices in order. A stride as wide as the element, and part of a view read from an
    // offset to its very end, are plain layouts.
    auto plain = DecodeMesh("m.gltf", ToBytes(gltf.Text({{"/meshes/0/primitives/1/indices", nullptr},
                                                         {"/bufferViews/0/byteStride", "12"},
                                                         {"/accessors/6/byteOffset", "6"},
                                                         {"/accessors/6/count", "3"}})));
    // An offset of 6 bytes skips three 16-bit indices, so what is left is the quad's second
    // triangle, 0 3 2, which ends exactly at the view's 12 bytes.
    EXPECT_EQ(plain->GetTriangles(0), (std::vector<std::uint32_t>{0, 3, 2}));
    // Without indices the triangle's vertices count up as 0, 1, 2, and the quad's 4 vertices
    // before them make that 4, 5, 6.
    EXPECT_EQ(plain->GetTriangles(1), (std::vector<std::uint32_t>{4, 5, 6}));
    EXPECT_EQ(plain->vertices()[1], glm::vec3(1, 0, 0));

    // One primitive without normals: the whole mesh gets computed ones, never a stream out of step.
    auto computed =
        DecodeMesh("m.gltf", ToBytes(gltf.Text({{"/meshes/0/primitives/1/attributes/NORMAL", nullptr}})));
    ASSERT_EQ(computed->normals().size(), 7u);
    // The triangle lies in the plane z = 0, so a computed normal points along z. The file's own
    // normals for it point along y and would give 0 here. The absolute value leaves the direction
    // open.
    EXPECT_NEAR(std::abs(computed->normals()[4].z), 1.0f, 1e-6f);

    // Other primitive modes are left out.
    auto lines = DecodeMesh("m.gltf", ToBytes(gltf.Text({{"/meshes/0/primitives/0/mode", "1"}})));
    // Mode 1 means lines. With the quad left out the triangle's 3 vertices come first, so its
    // indices are no longer shifted by 4.
    EXPECT_EQ(lines->vertices().size(), 3u);
    EXPECT_EQ(lines->subMeshCount(), 1);
    EXPECT_EQ(lines->GetTriangles(0), (std::vector<std::uint32_t>{0, 2, 1}));
}

// One way to break the model: a label for the failure output, the edits that do it and the
// expected reason. The edits hold plain pointers, so any string built for them has to outlive the
// table.
struct Damage {
    const char* what;
    std::vector<std::pair<std::string, const char*>> edits;
    const char* message;  // a part of the error
};

TEST_F(MediaTypes, DamagedGltfFilesFailWithTheFileAndTheReason) {
    // At 12 bytes a position, 2^62 + 1 of them come to 12 bytes once the product wraps at 64 bits,
    // which would seem to fit the 48-byte view.
    const std::string huge = std::to_string((std::uint64_t{1} << 62) + 1);
    // With a stride of 16 bytes, 2^60 + 1 indices wrap round to 16 bytes in the same way.
    const std::string hugeIndices = std::to_string((std::uint64_t{1} << 60) + 1);
    // Each case starts from the model that loads and changes only what its label says, so the
    // message can be tied to that fault. For example, 5 positions need 60 bytes where their view
    // has 48.
    const Damage cases[] = {
        {"a buffer view index past the list", {{"/accessors/0/bufferView", "99"}}, "no buffer view 99"},
        {"a negative buffer view index", {{"/accessors/3/bufferView", "-2"}}, "no buffer view -2"},
        {"a buffer index past the list", {{"/bufferViews/1/buffer", "3"}}, "names no buffer 3"},
        {"an accessor past its view", {{"/accessors/0/count", "5"}}, "5 elements run past its buffer view"},
        {"an accessor offset past its view", {{"/accessors/4/byteOffset", "40"}}, "run past its buffer view"},
        {"a view past its buffer", {{"/bufferViews/0/byteOffset", "1000"}}, "runs past its buffer"},
        {"a view longer than its buffer", {{"/bufferViews/7/byteLength", "4000"}}, "runs past its buffer"},
        // Counts whose byte range wraps round to a small number.
        {"a huge vertex count", {{"/accessors/0/count", huge.c_str()}}, "more than 4194304 vertices"},
        {"a huge index count with a wide stride",
         {{"/accessors/6/count", hugeIndices.c_str()}, {"/bufferViews/6/byteStride", "16"}},
         "more than 16777216 indices"},
        {"a huge normal count", {{"/accessors/1/count", huge.c_str()}}, "run past its buffer view"},
        {"a stride shorter than the element", {{"/bufferViews/0/byteStride", "4"}}, "byte stride of 4"},
        {"float indices", {{"/accessors/6/componentType", "5126"}}, "indices must be unsigned integers"},
        {"signed indices", {{"/accessors/7/componentType", "5122"}}, "indices must be unsigned integers"},
        {"integer positions", {{"/accessors/0/componentType", "5123"}}, "expected floats"},
        {"two-component positions", {{"/accessors/0/type", "\"VEC2\""}}, "expected 3 components"},
        {"a sparse accessor",
         {{"/accessors/0/sparse",
           R"({"count": 1, "indices": {"bufferView": 8, "componentType": 5123}, "values": {"bufferView": 3}})"}},
         "sparse accessors are not supported"},
        {"fewer normals than positions",
         {{"/accessors/1/count", "3"}},
         "NORMAL has 3 entries for 4 positions"},
        {"more texture coordinates than positions",
         {{"/meshes/0/primitives/1/attributes/TEXCOORD_0", "2"}},
         "TEXCOORD_0 has 4 entries for 3 positions"},
        // The totals match, so only a per-primitive check sees that the normals are out of step.
        {"normals swapped between primitives",
         {{"/meshes/0/primitives/0/attributes/NORMAL", "4"},
          {"/meshes/0/primitives/1/attributes/NORMAL", "1"}},
         "NORMAL has 3 entries for 4 positions"},
        {"an index into the next primitive",
         {{"/meshes/0/primitives/0/indices", "8"}},
         "index 5 past its 4 vertices"},
        // 0xffffffff plus the primitive's first vertex wraps round to a vertex of the first primitive.
        {"an index that wraps round",
         {{"/meshes/0/primitives/1/indices", "9"}},
         "index 4294967295 past its 3"},
        {"indices that are not whole triangles",
         {{"/accessors/6/count", "5"}},
         "5 indices do not make whole"},
        {"vertices that are not whole triangles",
         {{"/meshes/0/primitives/0/indices", nullptr}},
         "4 vertices do not make whole"},
        {"an indices accessor past the list", {{"/meshes/0/primitives/0/indices", "10"}}, "accessor"},
        {"a position accessor past the list",
         {{"/meshes/0/primitives/1/attributes/POSITION", "10"}},
         "no accessor 10"},
        {"a primitive without positions",
         {{"/meshes/0/primitives/1/attributes/POSITION", nullptr}},
         "no positions"},
        {"no triangles at all",
         {{"/meshes/0/primitives/0/mode", "1"}, {"/meshes/0/primitives/1/mode", "0"}},
         "no triangles"},
        {"no mesh", {{"/meshes", "[]"}}, "without a mesh"},
        {"a buffer in another file", {{"/buffers/0/uri", "\"pair.bin\""}}, "must be embedded"},
        {"base64 of the wrong length", {{"/buffers/0/byteLength", "300"}}, "glTF"},
    };
    // One model serves all cases, because Text applies the edits to a copy.
    TwoPrimitives gltf;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error = DecodeError("mesh", "meshes/broken.gltf", ToBytes(gltf.Text(c.edits)));
        EXPECT_EQ(error.rfind("meshes/broken.gltf: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // It goes into one log line, even when the reader quotes the data URI.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        // The buffer's 268 bytes make 360 characters of base64, so a message that quoted the whole
        // URI would break this limit.
        EXPECT_LT(error.size(), 300u) << error;
    }
    // Nothing at all, text that is not JSON, a list in place of an object and JSON that breaks
    // off. Only the file name at the start is checked, as the reasons differ.
    for (const char* text :
         {"", "not json", "[]", R"({"asset": {"version": "2.0"}, "meshes": [{"primitives": )"}) {
        SCOPED_TRACE(text);
        std::string error = DecodeError("mesh", "meshes/broken.gltf", ToBytes(text));
        EXPECT_EQ(error.rfind("meshes/broken.gltf: ", 0), 0u) << error;
    }
}

TEST_F(MediaTypes, GltfNeverReadsAnotherFile) {
    // A buffer naming a file of exactly its length: the reader would load it if it were let.
    testing_support::TempDir dir;
    TwoPrimitives gltf;
    // The file exists and has the right length, so a refusal cannot be put down to a missing or
    // short file.
    WriteText(dir / "pair.bin", std::string(gltf.bin.begin(), gltf.bin.end()));
    std::string uri = "\"" + (dir / "pair.bin").string() + "\"";
    std::string error =
        DecodeError("mesh", "meshes/outside.gltf",
                    ToBytes(TwoPrimitives::Edited(gltf.json, {{"/buffers/0/uri", uri.c_str()}})));
    // The message names the model that was asked for, followed by the reader's own prefix.
    EXPECT_NE(error.find("meshes/outside.gltf: glTF: "), std::string::npos) << error;
    EXPECT_NE(error.find("must be embedded"), std::string::npos) << error;
}

TEST_F(MediaTypes, TooManyVerticesFailBeforeAnythingIsRead) {
    // One valid accessor of 65535 vertices named by 65 primitives: each is small, all of them together are
    // past the limit of 4194304.
    Bytes bin(65535 * 12, 0);
    // 64 primitives would give 4194240 vertices, just under the limit; the 65th brings the total
    // to 4259775.
    std::string json =
        R"({"asset": {"version": "2.0"}, "buffers": [{"byteLength": )" + std::to_string(bin.size()) +
        R"(}], "bufferViews": [{"buffer": 0, "byteLength": )" + std::to_string(bin.size()) +
        R"(}], "accessors": [{"bufferView": 0, "componentType": 5126, "count": 65535, "type": "VEC3"}],
                       "meshes": [{"primitives": [)";
    // The primitives have no indices, and 65535 is a multiple of 3, so each makes whole triangles
    // and the total is the only thing wrong.
    for (int i = 0; i < 65; ++i) json += std::string(i ? ", " : "") + R"({"attributes": {"POSITION": 0}})";
    json += "]}]}";
    std::string error = DecodeError("mesh", "meshes/many.glb", TwoPrimitives::Glb(json, bin));
    EXPECT_NE(error.find("meshes/many.glb: glTF: more than 4194304 vertices"), std::string::npos) << error;
}

TEST_F(MediaTypes, DamagedGlbFilesFail) {
    TwoPrimitives gltf;
    // The BIN chunk claims 8 bytes more than the file holds and the buffer asks for all of them: the reader
    // alone would copy them from past the end.
    std::string longer = TwoPrimitives::Edited(
        gltf.json, {{"/buffers/0/byteLength", std::to_string(gltf.bin.size() + 8).c_str()}});
    // The JSON and the BIN chunk agree on the longer length, so comparing the two with each other
    // finds nothing; only the real size of the file shows the lie.
    Bytes overlong = TwoPrimitives::Glb(longer, gltf.bin, static_cast<std::uint32_t>(gltf.bin.size() + 8));
    overlong.shrink_to_fit();
    EXPECT_NE(DecodeError("mesh", "m.glb", overlong).find("m.glb: glTF: the BIN chunk runs past the end"),
              std::string::npos);

    Bytes good = gltf.Glb();
    // The lengths in the header and the BIN chunk still describe the 10 bytes that were cut off.
    Bytes truncated(good.begin(), good.end() - 10);
    Bytes badMagic = good;
    badMagic[0] = 'x';
    Bytes shortJson = good;
    // The chunk length is little-endian and follows the 12-byte header. Setting its two low bytes
    // makes it at least 65535, far more than this file holds.
    shortJson[12] = 0xff;  // the JSON chunk's length
    shortJson[13] = 0xff;
    // 19 bytes is one less than the header and the first chunk's header need together, so even the
    // chunk's type is incomplete.
    for (const Bytes& bytes :
         {truncated, badMagic, shortJson, Bytes(good.begin(), good.begin() + 19), Bytes{}}) {
        std::string error = DecodeError("mesh", "m.glb", bytes);
        EXPECT_EQ(error.rfind("m.glb: glTF: ", 0), 0u) << error;
    }
}

// ---- textures and audio clips ----

TEST_F(MediaTypes, TextureDecodesAPngAndRefusesWhatIsNotAnImage) {
    testing_support::TempDir dir;
    engine::PixelImage image;
    image.width = 3;
    image.height = 2;
    // Everything starts as opaque white, so a pixel that is not set below has a known colour to
    // compare with.
    image.rgba.assign(3 * 2 * 4, 255);
    // Rows count from the bottom with four bytes a pixel: (2, 1) in this 3-wide picture starts at
    // byte (1 * 3 + 2) * 4 = 20.
    auto set = [&](int x, int y, std::array<std::uint8_t, 4> c) {
        std::copy(c.begin(), c.end(), image.rgba.begin() + (y * image.width + x) * 4);
    };
    set(0, 0, {0, 0, 255, 128});  // bottom left
    set(2, 1, {255, 0, 0, 255});  // top right
    engine::WritePng(dir / "tiny.png", image);
    std::string png = ReadText(dir / "tiny.png");

    auto tex =
        std::dynamic_pointer_cast<engine::Texture2D>(Decode("texture", "textures/tiny.png", ToBytes(png)));
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->Name(), "tiny");
    EXPECT_EQ(tex->width(), 3);
    EXPECT_EQ(tex->height(), 2);
    // Red and blue differ in both marked pixels and the two sit in opposite corners, so swapped
    // channels or a flipped picture would show.
    EXPECT_EQ(tex->GetPixel(0, 0), engine::Color(0, 0, 1, 128 / 255.f));
    EXPECT_EQ(tex->GetPixel(2, 1), engine::Color(1, 0, 0, 1));
    EXPECT_EQ(tex->GetPixel(1, 0), engine::Color(1, 1, 1, 1));

    // The first 40 bytes of the PNG hold its signature and its whole header, so the last case
    // fails on missing picture data and not on an unknown format.
    for (const std::string& bad : {std::string("not an image"), std::string(), png.substr(0, 40)}) {
        std::string error = DecodeError("texture", "textures/bad.png", ToBytes(bad));
        EXPECT_EQ(error.rfind("textures/bad.png: ", 0), 0u) << error;
    }

    // A header claiming a picture far larger than the file is refused before anything is decoded.
    std::string huge = png;
    const std::uint32_t width = 100000;  // big-endian, right after "IHDR"
    // The width starts at byte 16, after the 8-byte signature and the chunk's length and type.
    // 100000 becomes the bytes 00 01 86 a0, and the height stays 2.
    for (int i = 0; i < 4; ++i) huge[16 + i] = static_cast<char>((width >> (24 - 8 * i)) & 0xff);
    EXPECT_NE(DecodeError("texture", "textures/huge.png", ToBytes(huge))
                  .find("image of 100000x2 pixels is larger than 8192 pixels a side"),
              std::string::npos);
}

// A 16-bit PCM WAV file. `dataBytes` overrides the data chunk's length field.
Bytes Wav(const std::vector<std::int16_t>& samples, int channels, int rate,
          std::optional<std::uint32_t> dataBytes = {}) {
    Bytes out;
    // Chunk names are exactly four characters, which is why "fmt " ends in a space.
    auto text = [&](const char* t) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(t[i]));
    };
    auto u16 = [&](std::uint32_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    // WAV numbers are little-endian, so the low half goes first.
    auto u32 = [&](std::uint32_t v) {
        u16(v & 0xffff);
        u16(v >> 16);
    };
    const auto data = static_cast<std::uint32_t>(samples.size() * 2);
    text("RIFF");
    // The RIFF size leaves out its own 8-byte header: 4 bytes for "WAVE", 24 for the format chunk
    // and 8 for the data chunk's header make 36, and the samples follow.
    u32(36 + data);
    text("WAVE");
    text("fmt ");
    u32(16);
    u16(1);  // PCM
    u16(static_cast<std::uint32_t>(channels));
    u32(static_cast<std::uint32_t>(rate));
    // Bytes a second: a mono clip at 8000 Hz has 16000.
    u32(static_cast<std::uint32_t>(rate * channels * 2));
    u16(static_cast<std::uint32_t>(channels * 2));
    u16(16);
    text("data");
    // Only this field takes the override; the RIFF size above still tells the truth.
    u32(dataBytes.value_or(data));
    // The conversion keeps the bits of negative samples: -1000 is written as 0xFC18.
    for (auto s : samples) u16(static_cast<std::uint16_t>(s));
    return out;
}

TEST_F(MediaTypes, AudioDecodesAWavAndRefusesWhatIsNotSound) {
    // The list includes both ends of the 16-bit range, so scaling or clipping on the way would
    // change the data.
    const std::vector<std::int16_t> samples{0, 1000, -1000, 32767, -32768, 5};
    auto mono = std::dynamic_pointer_cast<engine::AudioClip>(
        Decode("audio", "sound/click.wav", Wav(samples, 1, 8000)));
    ASSERT_TRUE(mono);
    EXPECT_EQ(mono->Name(), "click");
    EXPECT_EQ(mono->channels(), 1);
    EXPECT_EQ(mono->frequency(), 8000);
    EXPECT_EQ(mono->samples(), 6);
    EXPECT_EQ(std::vector<std::int16_t>(mono->data().begin(), mono->data().end()), samples);

    auto stereo = std::dynamic_pointer_cast<engine::AudioClip>(
        Decode("audio", "sound/pair.wav", Wav(samples, 2, 22050)));
    ASSERT_TRUE(stereo);
    EXPECT_EQ(stereo->channels(), 2);
    // The count is per channel: the same six values make three stereo samples.
    EXPECT_EQ(stereo->samples(), 3);

    // A data chunk that claims far more than the file holds gives what is there.
    auto cut = std::dynamic_pointer_cast<engine::AudioClip>(
        Decode("audio", "sound/cut.wav", Wav(samples, 1, 8000, 0x7ffffff0u)));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->samples(), 6);

    // The last file is well formed apart from its three channels, so it shows that the channel
    // count itself is refused.
    for (const Bytes& bad : {ToBytes("not a sound"), Bytes{}, Wav(samples, 3, 8000)}) {
        std::string error = DecodeError("audio", "sound/bad.wav", bad);
        EXPECT_EQ(error.rfind("sound/bad.wav: ", 0), 0u) << error;
    }
}

// ---- materials ----

struct Materials : MediaTypes {
    std::shared_ptr<engine::Texture2D> crate = std::make_shared<engine::Texture2D>(2, 2);
    std::shared_ptr<engine::Object> readme = std::make_shared<engine::TextAsset>("readme", Bytes{'h', 'i'});
    // Stands in for the catalog's loaded dependencies. It knows a texture and an asset of another
    // type, and gives null for any other address, so a material can meet a missing asset as well
    // as a wrong one.
    ObjectTree::AssetLookup deps = [this](std::string_view a) -> std::shared_ptr<engine::Object> {
        if (a == "textures/crate") return crate;
        if (a == "text/readme") return readme;
        return nullptr;
    };
};

TEST_F(Materials, FileSetsShaderValuesTexturesKeywordsAndQueue) {
    auto m =
        std::dynamic_pointer_cast<engine::Material>(Decode("material", "materials/crate.json", ToBytes(R"({
        "shader": "Standard",
        "properties": {"_Color": [1, 0.5, 0, 0.25], "_Tint": [0.2, 0.4, 0.6], "_Glossiness": 0.75,
                       "_MainTex": {"asset": "textures/crate"}},
        "keywords": ["_EMISSION", "FOG_ON"],
        "renderQueue": 2450})"),
                                                           deps));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Name(), "crate");
    EXPECT_EQ(m->shader(), engine::Shader::Find("Standard"));
    EXPECT_EQ(m->GetColor("_Color"), engine::Color(1, 0.5f, 0, 0.25f));
    EXPECT_EQ(m->GetColor("_Tint"), engine::Color(0.2f, 0.4f, 0.6f, 1));  // three numbers: opaque
    EXPECT_EQ(m->GetFloat("_Glossiness"), 0.75f);
    // Comparing the pointers shows that the material shares the loaded texture and makes no copy.
    EXPECT_EQ(m->GetTexture("_MainTex"), crate);
    // The set is ordered by text, so the order in the file does not matter.
    EXPECT_EQ(m->shaderKeywords(), (std::set<std::string, std::less<>>{"FOG_ON", "_EMISSION"}));
    EXPECT_EQ(m->renderQueue(), 2450);

    // The least a file says: the shader's own queue, no keywords.
    for (const char* text :
         {R"({"shader": "Unlit/Color"})", R"({"shader": "Unlit/Color", "keywords": [], "properties": {}})"}) {
        SCOPED_TRACE(text);
        auto plain = std::dynamic_pointer_cast<engine::Material>(
            Decode("material", "materials/plain.json", ToBytes(text), deps));
        ASSERT_TRUE(plain);
        // The expected queue is asked of the shader, so the test holds whatever value that shader
        // has.
        EXPECT_EQ(plain->renderQueue(), engine::Shader::Find("Unlit/Color")->renderQueue());
        EXPECT_TRUE(plain->shaderKeywords().empty());
    }
}

TEST_F(Materials, MistypedFilesFailWithTheFileAndTheField) {
    // Deep enough to exhaust the stack of a recursive parser.
    const std::string deep = R"({"shader": "Standard", "properties": {"_Color": )" +
                             std::string(100000, '[') + std::string(100000, ']') + "}}";
    // Each text has one fault, and its message has to name the field. The numbers are valid JSON
    // that the target cannot hold: 1e300 and -1e39 are beyond a float, and 3000000000 is beyond a
    // 32-bit int.
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {"not json", "not JSON"},
        {"[]", "needs a \"shader\""},
        {"{}", "needs a \"shader\""},
        {R"({"shader": 3})", "needs a \"shader\""},
        {R"({"shader": "Nope"})", "no shader named \"Nope\""},
        {R"({"shader": "Standard", "properties": []})", "\"properties\" must be an object"},
        {R"({"shader": "Standard", "properties": {"_Color": "red"}})",
         "property \"_Color\": expected a number, a colour"},
        {R"({"shader": "Standard", "properties": {"_Color": [1, 0]}})",
         "property \"_Color\": expected a number, a colour"},
        {R"({"shader": "Standard", "properties": {"_Color": [1, 0, 0, 1, 1]}})",
         "property \"_Color\": expected"},
        {R"({"shader": "Standard", "properties": {"_Color": [1, "0", 0]}})",
         "property \"_Color\": expected numbers"},
        {R"({"shader": "Standard", "properties": {"_Glossiness": 1e300}})", "property \"_Glossiness\": "},
        {R"({"shader": "Standard", "properties": {"_Color": [1, -1e39, 0]}})", "out of range"},
        {R"({"shader": "Standard", "properties": {"_MainTex": {"asset": 3}}})",
         "property \"_MainTex\": expected"},
        {R"({"shader": "Standard", "properties": {"_MainTex": {"asset": "textures/missing"}}})",
         "\"textures/missing\" is not a loaded texture"},
        {R"({"shader": "Standard", "properties": {"_MainTex": {"asset": "text/readme"}}})",
         "\"text/readme\" is not a loaded texture"},
        {R"({"shader": "Standard", "keywords": "FOG_ON"})", "\"keywords\" must be a list of strings"},
        {R"({"shader": "Standard", "keywords": {"FOG_ON": true}})", "\"keywords\" must be a list of strings"},
        {R"({"shader": "Standard", "keywords": ["FOG_ON", 1]})", "\"keywords\" must be a list of strings"},
        {R"({"shader": "Standard", "renderQueue": "2000"})", "\"renderQueue\" must be an integer"},
        {R"({"shader": "Standard", "renderQueue": 2000.5})", "\"renderQueue\" must be an integer"},
        {R"({"shader": "Standard", "renderQueue": 3000000000})", "\"renderQueue\" must be an integer"},
        {R"({"shader": "Standard", "renderQueue": null})", "\"renderQueue\" must be an integer"},
        {deep, "not JSON: nesting deeper than 512 levels"},
    };
    for (const auto& c : cases) {
        // The deeply nested text is 200000 brackets long, so only its beginning goes into the
        // output.
        SCOPED_TRACE(c.text.substr(0, 200));
        std::string error = DecodeError("material", "materials/bad.json", ToBytes(c.text), deps);
        EXPECT_EQ(error.rfind("materials/bad.json: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// ---- a damaged mesh through the catalog ----

TEST_F(MediaTypes, CatalogLoadOfADamagedMeshFailsNamingTheFile) {
    testing_support::TempDir dir;
    TwoPrimitives gltf;
    // The pattern puts both meshes into one bundle and forms their addresses from the file names,
    // so good.gltf becomes meshes/good.
    WriteText(dir / "game/content.json", R"({"bundles": [{"name": "meshes", "assets": [
        {"files": "meshes/*.gltf", "type": "mesh", "address": "meshes/{name}"}]}]})");
    WriteText(dir / "game/meshes/good.gltf", gltf.Text());
    // This gives the quad the indices 0, 1, 5. The file is still readable JSON with an intact
    // buffer, so it goes through packing and fails only when the mesh is decoded.
    WriteText(dir / "game/meshes/bad.gltf", gltf.Text({{"/meshes/0/primitives/0/indices", "8"}}));
    PackInto(dir / "game", dir / "out", dir / "key");
    CatalogOptions o;
    o.builtinDir = dir / "out";
    engine::Engine engine;
    AssetCatalog catalog(o);

    // The good mesh comes first and shows that the bundle itself loads, so the later failure
    // belongs to the one damaged entry.
    auto good = catalog.LoadAssetAsync("meshes/good");
    ASSERT_TRUE(PumpHandle(engine, catalog, good));
    ASSERT_EQ(good.Status(), AsyncStatus::Succeeded);
    auto* mesh = good.Result<engine::Mesh>();
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->subMeshCount(), 2);

    // Capturing starts before the load, since the error is logged while the frames below are
    // pumped.
    engine::log::Capture log;
    auto bad = catalog.LoadAssetAsync("meshes/bad");
    ASSERT_TRUE(PumpHandle(engine, catalog, bad));
    EXPECT_EQ(bad.Status(), AsyncStatus::Failed);
    EXPECT_TRUE(log.Contains(engine::log::Level::Error, "meshes/bad.gltf: glTF: primitive 0: index 5"));
}

}  // namespace
