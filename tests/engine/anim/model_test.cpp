// glTF models: what the reader makes of a skinned file (nodes, paths, skins, bind poses, clips, the mirror
// into the engine's left-handed space), the files it refuses and why, and the generated demo figure.
#include <gtest/gtest.h>
#include <rapidjson/pointer.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/anim/model.h"
#include "tests/engine/anim/strip_gltf.h"
#include "tools/figure/generated.h"

namespace engine {
namespace {

// The last argument is the name that the damaged-file test expects at the head of each message, so
// change the two together.
std::shared_ptr<Model> Read(const std::vector<std::uint8_t>& bytes) {
    return ReadGltfModel(bytes, false, "strip", "models/strip.gltf");
}

// Sets the value at a JSON pointer of the fixture to `json`.
void Edit(test::StripGltf& strip, const char* pointer, const char* json) {
    rapidjson::Document v;
    v.Parse(json);
    // The parsed value belongs to v, which dies on return, so it is copied with the fixture's own
    // allocator before it goes in. Set also makes members that are missing on the way, which is
    // how "/nodes/3/children" or "/nodes/3/rotation" can be added to a node that has none.
    rapidjson::Pointer(pointer).Set(strip.doc, rapidjson::Value(v, strip.doc.GetAllocator()));
}

TEST(GltfModel, ReadsNodesSkinsAndClipsIntoTheEnginesLeftHandedSpace) {
    test::StripGltf strip;
    // The strip lies flat in z = 0, so without this offset the change of handedness would leave
    // nothing to see in the positions.
    Edit(strip, "/nodes/2/translation", "[0, 0, 2]");
    const auto model = Read(strip.Bytes());

    ASSERT_EQ(model->nodes.size(), 4u);
    EXPECT_EQ(model->PathOf(3), "Root/Lower/Upper");
    EXPECT_EQ(model->nodes[2].position, Vector3(0, 0, -2));  // z mirrored
    ASSERT_EQ(model->meshes.size(), 1u);
    const ModelMesh& mm = model->meshes[0];
    // These are node indices as the skin lists them: 2 is Lower, 3 is Upper.
    EXPECT_EQ(mm.joints, (std::vector<int>{2, 3}));
    ASSERT_EQ(mm.mesh->bindposes().size(), 2u);
    // Column 3 of a glm matrix holds the translation. Upper stands at y = 1 when bound, so its
    // inverse moves points down by 1. The edit of node 2 changes nothing here, because the
    // matrices come from their own accessor.
    EXPECT_EQ(Vector3(mm.mesh->bindposes()[1][3]), Vector3(0, -1, 0));
    const auto& w = mm.mesh->boneWeights();
    ASSERT_EQ(w.size(), 6u);
    // Vertex 2 starts the middle row, shared half and half by both joints. The 1 is a place in
    // mm.joints, that is node 3, not a node index.
    EXPECT_EQ(w[2].bone[1], 1);
    EXPECT_FLOAT_EQ(w[2].weight[0] + w[2].weight[1], 1);
    EXPECT_EQ(mm.mesh->bounds().size(), Vector3(0.2f, 2, 0));

    const auto bend = model->FindClip("bend");
    ASSERT_TRUE(bend);
    EXPECT_FLOAT_EQ(bend->length, 1);
    ASSERT_EQ(bend->curves.size(), 1u);
    // A curve finds its target by path, so renaming or moving a node in the fixture changes this
    // string too.
    EXPECT_EQ(bend->curves[0].path, "Root/Lower/Upper");
    // Half way: 45 degrees about z, which the mirror through the xy plane leaves as it is.
    const Vector4 q = bend->curves[0].Sample(0.5f);
    // A quaternion holds half the angle, hence 22.5. Plain blending of the two keys gives z =
    // 0.354 and w = 0.854; only after normalizing do they become the 0.383 and 0.924 wanted here.
    EXPECT_NEAR(q.z, std::sin(glm::radians(22.5f)), 1e-5);
    EXPECT_NEAR(q.w, std::cos(glm::radians(22.5f)), 1e-5);
}

TEST(GltfModel, DamagedFilesFailWithTheFileAndTheReason) {
    using Change = std::pair<const char*, const char*>;  // JSON pointer, JSON value
    struct Case {
        std::vector<Change> edits;
        const char* reason;
    };
    // The cases keep only a pointer into this string, so it must be complete before them and
    // outlive them. It lists node 2 49 times, one more than the limit.
    std::string manyJoints = "[";
    for (int i = 0; i < 49; ++i) manyJoints += i ? ",2" : "2";
    manyJoints += "]";
    // Some edits need company to reach their own reason. Seven positions take 84 bytes of a
    // 72-byte view. Type 5120 (signed byte) still fits the view, so the type is what fails, while
    // 5126 (float) needs 96 bytes where 48 exist. A skin cut to one joint also needs one matrix,
    // or the matrix count would not match. Node 2 under node 3 gives it two parents; taking it
    // from Root as well leaves a pure loop.
    const Case cases[] = {
        {{{"/accessors/0/count", "7"}}, "POSITION accessor 0: 7 elements run past its view"},
        {{{"/accessors/2/count", "5"}}, "WEIGHTS_0 has 5 entries for 6 positions"},
        {{{"/accessors/1/componentType", "5120"}}, "JOINTS_0 accessor 1: unsigned integers expected"},
        {{{"/accessors/1/componentType", "5126"}}, "JOINTS_0 accessor 1: 6 elements run past its view"},
        {{{"/accessors/4/count", "1"}}, "1 inverse bind matrices for 2 joints"},
        {{{"/meshes/0/primitives/0/indices", "9"}}, "indices accessor out of bounds"},
        {{{"/skins/0/joints", "[2]"}, {"/accessors/4/count", "1"}}, "vertex 2 names joint 1 of 1"},
        {{{"/skins/0/joints/1", "9"}}, "skin 0 names a joint 9 that is no node"},
        {{{"/skins/0/joints", manyJoints.c_str()}}, "skin 0 has 49 joints, at most 48"},
        {{{"/animations/0/channels/0/target/node", "7"}}, "channel 0 names node 7, which does not exist"},
        {{{"/animations/0/channels/0/sampler", "3"}}, "names sampler 3, which does not exist"},
        {{{"/nodes/0/children", "[1]"}, {"/nodes/3/children", "[2]"}}, "is its own ancestor"},
        {{{"/nodes/3/children", "[2]"}}, "node 2 has more than one parent"},
        {{{"/buffers/0/uri", "\"strip.bin\""}}, "must be embedded"},
        {{{"/nodes/3/rotation", "[0, 0, 0, 0]"}}, "a rotation of no length"},
    };
    for (const Case& c : cases) {
        // Each case damages a fresh fixture, so edits never add up from one case to the next.
        test::StripGltf strip;
        std::string trace;
        for (auto [pointer, json] : c.edits) {
            Edit(strip, pointer, json);
            trace += std::string(pointer) + " = " + json + "; ";
        }
        SCOPED_TRACE(trace);
        try {
            Read(strip.Bytes());
            // This failure does not end the test, so the remaining cases still run.
            ADD_FAILURE() << "read";
        } catch (const std::runtime_error& e) {
            const std::string what = e.what();
            // Searching backwards from position 0 can match only at the start, so this means
            // "begins with".
            EXPECT_EQ(what.rfind("models/strip.gltf: ", 0), 0u) << what;
            EXPECT_NE(what.find(c.reason), std::string::npos) << what;
        }
    }
}

TEST(GltfModel, TheDemoFigureHasItsJointsClipsAndColours) {
    const auto model = ReadGltfModel(demo::FigureGltf(), false, "figure", "figure.gltf");
    ASSERT_EQ(model->meshes.size(), 1u);
    EXPECT_EQ(model->meshes[0].joints.size(), 11u);
    EXPECT_EQ(model->materialColors.size(), 4u);
    const Vector3 size = model->meshes[0].mesh->bounds().size();
    EXPECT_NEAR(size.y, 1.8f, 0.05f);
    // The first entry spells out std::pair and so fixes the list's type; the braces after it
    // convert to that.
    for (auto [name, length] : {std::pair{"idle", 2.0f}, {"walk", 1.0f}, {"kick", 0.8f}}) {
        const auto clip = model->FindClip(name);
        ASSERT_TRUE(clip) << name;
        EXPECT_FLOAT_EQ(clip->length, length);
        for (const ClipCurve& c : clip->curves) EXPECT_EQ(c.path.rfind("Figure/Hips", 0), 0u) << c.path;
    }
}

// The level's figure is the same figure made smaller about its middle: its bounds and the movements of
// its clips shrink with it, its turns stay as they are.
TEST(GltfModel, TheLevelFigureIsTheDemoFigureScaledAboutItsMiddle) {
    const float k = demo::kLevelFigureScale;
    const auto big = ReadGltfModel(demo::FigureGltf(), false, "figure", "figure.gltf");
    const auto small = ReadGltfModel(demo::FigureGltf(k, true), false, "level_figure", "level_figure.gltf");
    const Bounds b = small->meshes[0].mesh->bounds();
    EXPECT_LT(glm::length(b.center), 1e-5f);
    EXPECT_LT(glm::distance(b.size(), big->meshes[0].mesh->bounds().size() * k), 1e-5f);
    for (const char* name : {"idle", "walk", "kick"}) {
        SCOPED_TRACE(name);
        const auto a = big->FindClip(name), c = small->FindClip(name);
        ASSERT_TRUE(a && c);
        EXPECT_FLOAT_EQ(c->length, a->length);
        // Sizes and paths are asserted, not just expected, because the loops below index both
        // clips with the same i and j.
        ASSERT_EQ(c->curves.size(), a->curves.size());
        for (std::size_t i = 0; i < a->curves.size(); ++i) {
            const ClipCurve &from = a->curves[i], &to = c->curves[i];
            ASSERT_EQ(to.path, from.path);
            ASSERT_EQ(to.values.size(), from.values.size());
            for (std::size_t j = 0; j < from.values.size(); ++j) {
                // Moving the middle to the origin may shift where a position curve starts, so only
                // the way from its first key is compared. With k = 0.5, a rise from 1.0 to 1.2
                // must become a rise of 0.1 from the small clip's own first key. Other curves must
                // match key for key.
                const Vector4 want = from.property == ClipProperty::Position
                                         ? (from.values[j] - from.values[0]) * k + to.values[0]
                                         : from.values[j];
                EXPECT_LT(glm::distance(to.values[j], want), 1e-5f) << to.path << " key " << j;
            }
        }
    }
}

}  // namespace
}  // namespace engine
