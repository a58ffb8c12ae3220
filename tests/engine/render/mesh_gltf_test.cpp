// The glTF mesh reader on its own: a small text file, and the refusals a bundle's file can earn. The
// catalog's media tests cover the reader's checks in depth through the asset type that uses it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/mesh_gltf.h"

namespace {

// Three positions (0,0,0), (1,0,0), (0,1,0), then the 16-bit indices 0 1 2.
constexpr const char* kTriangleData =
    "data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAAAAABAAIAAAA=";
// The same with the indices 0 1 5.
constexpr const char* kIndexPastData =
    "data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAAAAABAAUAAAA=";

// A one-triangle file whose buffer is `uri`.
std::string Triangle(
    const std::string& uri = kTriangleData,
    const std::string& meshes = R"([{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}])") {
    return R"({"asset": {"version": "2.0"}, "buffers": [{"byteLength": 44, "uri": ")" + uri +
           R"("}], "bufferViews": [{"buffer": 0, "byteLength": 36}, {"buffer": 0, "byteOffset": 36, "byteLength": 6}],
        "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"},
                      {"bufferView": 1, "componentType": 5123, "count": 3, "type": "SCALAR"}],
        "meshes": )" +
           meshes + "}";
}

std::span<const std::uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace

TEST(GltfMesh, ReadsATriangleWithNormalsMadeForIt) {
    const std::string file = Triangle();
    auto mesh = engine::ReadGltfMesh(Bytes(file), false, "tri", "tri.gltf");
    ASSERT_EQ(mesh->vertices().size(), 3u);
    EXPECT_EQ(mesh->vertices()[1], glm::vec3(1, 0, 0));
    EXPECT_EQ(mesh->normals().size(), 3u);  // none in the file: recalculated
    EXPECT_EQ(mesh->Name(), "tri");
}

TEST(GltfMesh, RefusalsNameTheFileAndWhatIsWrong) {
    struct Case {
        const char* what;
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"not glTF", "{", "m.gltf: glTF: "},
        {"no mesh", Triangle(kTriangleData, "[]"), "m.gltf: glTF file without a mesh"},
        {"a buffer in another file", Triangle("other.bin"), "m.gltf: glTF: "},
        {"an index past the vertices", Triangle(kIndexPastData),
         "m.gltf: glTF: primitive 0: index 5 past its 3 vertices"},
    };
    for (const Case& c : cases) {
        try {
            engine::ReadGltfMesh(Bytes(c.text), false, "m", "m.gltf");
            ADD_FAILURE() << c.what << ": read";
        } catch (const engine::MeshFileError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.expected, 0), 0u) << c.what << ": " << e.what();
        }
    }
}
