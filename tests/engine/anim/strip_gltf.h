// A small skinned glTF for tests: a strip two units tall (x from -0.1 to 0.1) along +y, skinned to two
// joints: "Lower" at the origin and "Upper" at y = 1, under a node "Root" beside the mesh node "Strip".
// The bottom row of vertices follows Lower, the middle row both, the top row Upper. One animation, "bend",
// turns Upper from no turn (t = 0) to 90 degrees about +z (t = 1). Tests change it through JSON pointers.
#pragma once

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/crypto/crypto.h"

namespace engine::test {

// The constructor packs the arrays into one buffer, describes them in JSON and embeds the bytes as
// text. Editing doc later changes only the description, never the embedded data, which is how a
// test makes the two disagree.
class StripGltf {
public:
    StripGltf() {
        // Appends one array and notes where it lies. Starts are padded to a multiple of 4, as
        // float data needs; the recorded length leaves the padding out. The order of calls sets
        // the view's index: positions get offset 0 and 72 bytes, joints follow as view 1 at offset
        // 72.
        auto block = [&](const void* data, std::size_t n) {
            while (bin_.size() % 4) bin_.push_back(0);
            const std::size_t at = bin_.size();
            const auto* p = static_cast<const std::uint8_t*>(data);
            bin_.insert(bin_.end(), p, p + n);
            views_.push_back({at, n});
        };
        const float pos[] = {-0.1f, 0, 0, 0.1f, 0, 0, -0.1f, 1, 0, 0.1f, 1, 0, -0.1f, 2, 0, 0.1f, 2, 0};
        // Four entries per vertex, each a place in the skin's joint list: 0 means node 2, 1 means
        // node 3. Vertices 2 and 3 use both.
        const std::uint16_t joints[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0,
                                        0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
        // Laid out like the joints above; the four weights of a vertex sum to 1, and unused places
        // hold 0.
        const float weights[] = {1,    0,    0, 0, 1, 0, 0, 0, 0.5f, 0.5f, 0, 0,
                                 0.5f, 0.5f, 0, 0, 1, 0, 0, 0, 1,    0,    0, 0};
        const std::uint16_t indices[] = {0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4};
        // Matrices are stored column by column, so the translation is in elements 12 to 14.
        // Upper's has -1 in y, undoing its place at y = 1.
        const float ibm[] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0,  0, 1,
                             1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1};
        const float times[] = {0, 1};
        // Quaternions in x, y, z, w order: no turn, then sin 45 and cos 45, which is 90 degrees
        // about z.
        const float turns[] = {0, 0, 0, 1, 0, 0, 0.70710678f, 0.70710678f};
        // Keep this order in step with the "bufferView" numbers in the JSON below.
        block(pos, sizeof pos);
        block(joints, sizeof joints);
        block(weights, sizeof weights);
        block(indices, sizeof indices);
        block(ibm, sizeof ibm);
        block(times, sizeof times);
        block(turns, sizeof turns);
        doc.Parse(R"({
  "asset": {"version": "2.0"},
  "nodes": [
    {"name": "Root", "children": [1, 2]},
    {"name": "Strip", "mesh": 0, "skin": 0},
    {"name": "Lower", "children": [3]},
    {"name": "Upper", "translation": [0, 1, 0]}
  ],
  "skins": [{"joints": [2, 3], "inverseBindMatrices": 4}],
  "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "JOINTS_0": 1, "WEIGHTS_0": 2}, "indices": 3}]}],
  "animations": [{"name": "bend", "samplers": [{"input": 5, "output": 6}],
                  "channels": [{"sampler": 0, "target": {"node": 3, "path": "rotation"}}]}],
  "accessors": [
    {"bufferView": 0, "componentType": 5126, "count": 6, "type": "VEC3"},
    {"bufferView": 1, "componentType": 5123, "count": 6, "type": "VEC4"},
    {"bufferView": 2, "componentType": 5126, "count": 6, "type": "VEC4"},
    {"bufferView": 3, "componentType": 5123, "count": 12, "type": "SCALAR"},
    {"bufferView": 4, "componentType": 5126, "count": 2, "type": "MAT4"},
    {"bufferView": 5, "componentType": 5126, "count": 2, "type": "SCALAR"},
    {"bufferView": 6, "componentType": 5126, "count": 2, "type": "VEC4"}
  ]
})");
        auto& a = doc.GetAllocator();
        rapidjson::Value views(rapidjson::kArrayType);
        // AddMember and PushBack move their values out and leave null behind, so each round needs
        // a new object.
        for (auto [at, n] : views_) {
            rapidjson::Value v(rapidjson::kObjectType);
            v.AddMember("buffer", 0, a);
            v.AddMember("byteOffset", static_cast<std::uint64_t>(at), a);
            v.AddMember("byteLength", static_cast<std::uint64_t>(n), a);
            views.PushBack(v, a);
        }
        doc.AddMember("bufferViews", views, a);
        rapidjson::Value buffers(rapidjson::kArrayType), buffer(rapidjson::kObjectType);
        buffer.AddMember("byteLength", static_cast<std::uint64_t>(bin_.size()), a);
        const std::string uri = "data:application/octet-stream;base64," + crypto::Base64Encode(bin_);
        // The string is copied into the document, because uri ends with the constructor.
        buffer.AddMember("uri", rapidjson::Value(uri.c_str(), a), a);
        buffers.PushBack(buffer, a);
        doc.AddMember("buffers", buffers, a);
    }

    // Writes doc as it stands at the call, so edits must come first.
    std::vector<std::uint8_t> Bytes() const {
        rapidjson::StringBuffer sb;
        rapidjson::Writer<rapidjson::StringBuffer> w(sb);
        doc.Accept(w);
        return {sb.GetString(), sb.GetString() + sb.GetSize()};
    }

    rapidjson::Document doc;

private:
    std::vector<std::uint8_t> bin_;
    // Offset and length in bin_, in the order of the block calls.
    std::vector<std::pair<std::size_t, std::size_t>> views_;
};

}  // namespace engine::test
