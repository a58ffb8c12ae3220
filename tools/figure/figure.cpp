// The demo figure as a glTF 2.0 file: joints, a body of boxes skinned to them, three clips.
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/crypto/crypto.h"
#include "tools/figure/generated.h"

namespace demo {
namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

// glTF's own axes: y up, the figure facing +z, its left at +x.
struct Joint {
    const char* name;
    int parent;  // index in kJoints, -1 under the top node
    // Offset from the parent joint, before scaling. Joints have no rest rotation, so offsets
    // simply add up along the chain.
    glm::vec3 at;
};
// A joint's position in this table is its number everywhere: in parent, in the enum below, in the
// vertices' joint indices, in the inverse bind matrices and, plus 2, in the node list. Inserting a
// joint means renumbering the parents and the enum with it.
constexpr Joint kJoints[] = {
    {"Hips", -1, {0, 0.9f, 0}},      {"Spine", 0, {0, 0.1f, 0}},     {"Head", 1, {0, 0.55f, 0}},
    {"ArmL", 1, {0.25f, 0.48f, 0}},  {"ForearmL", 3, {0, -0.3f, 0}}, {"ArmR", 1, {-0.25f, 0.48f, 0}},
    {"ForearmR", 5, {0, -0.3f, 0}},  {"LegL", 0, {0.1f, -0.02f, 0}}, {"ShinL", 7, {0, -0.42f, 0}},
    {"LegR", 0, {-0.1f, -0.02f, 0}}, {"ShinR", 9, {0, -0.42f, 0}},
};
constexpr int kJointCount = sizeof kJoints / sizeof kJoints[0];
// Must keep the order of kJoints.
enum { kHips, kSpine, kHead, kArmL, kForearmL, kArmR, kForearmR, kLegL, kShinL, kLegR, kShinR };

// The value doubles as material index and primitive index, and picks the row of kColors. kLooks is
// the count and must stay last.
enum Look { kShirt, kTrousers, kSkin, kShoes, kLooks };
constexpr float kColors[kLooks][4] = {
    {0.2f, 0.45f, 0.85f, 1}, {0.25f, 0.25f, 0.32f, 1}, {0.95f, 0.75f, 0.6f, 1}, {0.15f, 0.1f, 0.1f, 1}};

// A box moves rigidly with its one joint; nothing is blended across joints, so the boxes are
// placed to meet or overlap where limbs bend.
struct Box {
    int joint;
    glm::vec3 centre, size;  // in the joint's space at bind time
    Look look;
};
// Order doesn't matter, since the vertices are regrouped by look. Each look needs at least one
// box, or its index accessor would have count 0, which glTF doesn't allow.
const Box kBoxes[] = {
    {kHips, {0, 0.02f, 0}, {0.34f, 0.16f, 0.2f}, kTrousers},
    {kSpine, {0, 0.25f, 0}, {0.4f, 0.5f, 0.22f}, kShirt},
    {kHead, {0, 0.13f, 0}, {0.24f, 0.26f, 0.24f}, kSkin},
    {kArmL, {0, -0.15f, 0}, {0.1f, 0.32f, 0.1f}, kShirt},
    {kForearmL, {0, -0.14f, 0}, {0.09f, 0.28f, 0.09f}, kSkin},
    {kArmR, {0, -0.15f, 0}, {0.1f, 0.32f, 0.1f}, kShirt},
    {kForearmR, {0, -0.14f, 0}, {0.09f, 0.28f, 0.09f}, kSkin},
    {kLegL, {0, -0.21f, 0}, {0.14f, 0.42f, 0.14f}, kTrousers},
    {kShinL, {0, -0.21f, 0}, {0.12f, 0.42f, 0.12f}, kTrousers},
    {kShinL, {0, -0.45f, 0.05f}, {0.12f, 0.06f, 0.24f}, kShoes},
    {kLegR, {0, -0.21f, 0}, {0.14f, 0.42f, 0.14f}, kTrousers},
    {kShinR, {0, -0.21f, 0}, {0.12f, 0.42f, 0.12f}, kTrousers},
    {kShinR, {0, -0.45f, 0.05f}, {0.12f, 0.06f, 0.24f}, kShoes},
};

// Where the figure is built: its size over the drawn one, and where its hips stand.
struct Shape {
    float scale = 1;
    glm::vec3 offset{0};  // added to the hips' place

    // The joint's translation relative to its parent, as written to its node. The offset goes to
    // the root alone; the other joints inherit it through the hierarchy, and adding it to each
    // would shift them repeatedly.
    glm::vec3 At(int j) const {
        return kJoints[j].at * scale + (kJoints[j].parent < 0 ? offset : glm::vec3(0));
    }
    // Sums the translations up to the root, which gives the joint's place in the model. ForearmL
    // at scale 1 without offset: (0, -0.3, 0) + (0.25, 0.48, 0) + (0, 0.1, 0) + (0, 0.9, 0) =
    // (0.25, 1.18, 0).
    glm::vec3 BindPosition(int j) const {
        glm::vec3 p(0);
        for (int i = j; i >= 0; i = kJoints[i].parent) p += At(i);
        return p;
    }
};

// The figure at `scale`, its feet on the origin, or with `centred` its bounds' centre there.
Shape MakeShape(float scale, bool centred) {
    // The offset must still be zero while the bounds are measured, because BindPosition includes
    // it.
    Shape shape{scale, glm::vec3(0)};
    if (!centred) return shape;
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const Box& b : kBoxes) {
        // Centre and half size of the box in model space; adding and subtracting h gives its
        // corners, as no joint is turned at bind time.
        const glm::vec3 c = shape.BindPosition(b.joint) + b.centre * scale, h = b.size * (scale * 0.5f);
        lo = glm::min(lo, c - h);
        hi = glm::max(hi, c + h);
    }
    // The offset is in scaled units. At scale 1 the bounds run from -0.02 to 1.81 in y and from
    // -0.12 to 0.17 in z, so it becomes (0, -0.895, -0.025).
    shape.offset = -(lo + hi) * 0.5f;
    return shape;
}

// Rotation keys of one joint about one axis, in degrees.
struct Turn {
    int joint;
    glm::vec3 axis;
    std::vector<float> degrees;  // one per key time of the clip
};
// Given for the figure at scale 1; FigureGltf scales it along with the joints.
struct Lift {
    int joint;
    std::vector<float> dy;  // added to the joint's height, one per key time
};
struct Clip {
    const char* name;
    std::vector<float> times;
    std::vector<Turn> turns;
    std::vector<Lift> lifts;
};

// Each list of degrees or heights must be as long as its clip's times, because a sampler pairs
// them key by key. The first and last keys are equal in each clip, so idle and walk loop without a
// jump and kick ends in the pose it began from. In walk, opposite arm and leg swing together: at
// time 0 the left leg (-25) and right arm (-20) are forward.
std::vector<Clip> Clips() {
    const glm::vec3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    // Positive turns about x swing a hanging limb backwards (its end towards -z).
    return {
        {"idle",
         {0, 1, 2},
         {{kSpine, z, {0, 2, 0}}, {kHead, y, {0, 6, 0}}, {kArmL, z, {4, 8, 4}}, {kArmR, z, {-4, -8, -4}}},
         {{kHips, {0, -0.01f, 0}}}},
        {"walk",
         {0, 0.25f, 0.5f, 0.75f, 1},
         {{kLegL, x, {-25, 0, 25, 0, -25}},
          {kLegR, x, {25, 0, -25, 0, 25}},
          {kShinL, x, {5, 30, 5, 5, 5}},
          {kShinR, x, {5, 5, 5, 30, 5}},
          {kArmL, x, {20, 0, -20, 0, 20}},
          {kArmR, x, {-20, 0, 20, 0, -20}},
          {kForearmL, x, {-10, -15, -10, -15, -10}},
          {kForearmR, x, {-10, -15, -10, -15, -10}}},
         {{kHips, {0, 0.02f, 0, 0.02f, 0}}}},
        {"kick",
         {0, 0.25f, 0.45f, 0.8f},
         {{kLegR, x, {0, 20, -80, 0}},
          {kShinR, x, {0, 70, 0, 0}},
          {kArmL, x, {0, -20, 35, 0}},
          {kArmR, x, {0, 20, -35, 0}},
          {kSpine, x, {0, 6, -10, 0}}},
         {{kHips, {0, -0.03f, 0.01f, 0}}}},
    };
}

// The file's single buffer and its views and accessors, written as they are added.
class Buffer {
public:
    // Adds an accessor over `count` elements of `type` made of `component`s; returns its index.
    int Add(const void* data, std::size_t bytes, int component, const char* type, std::size_t count,
            std::vector<float> min = {}, std::vector<float> max = {}) {
        while (data_.size() % 4) data_.push_back(0);
        // The offset is taken after the padding and before the bytes go in, so each view starts at
        // a multiple of 4, as float accessors require.
        Access a{data_.size(), bytes, component, type, count, std::move(min), std::move(max)};
        const auto* p = static_cast<const std::uint8_t*>(data);
        // Copies the bytes as they lie in memory, so the caller's array may go afterwards. glTF
        // data is little-endian, which this matches on a little-endian machine.
        data_.insert(data_.end(), p, p + bytes);
        accessors_.push_back(std::move(a));
        return static_cast<int>(accessors_.size()) - 1;
    }
    // width is the number of floats in one element, 3 for "VEC3" or 16 for "MAT4", and must agree
    // with type: 12 floats as "VEC3" make a count of 4.
    int Floats(const std::vector<float>& v, const char* type, std::size_t width) {
        return Add(v.data(), v.size() * 4, 5126, type, v.size() / width);
    }

    // Writes three members into the object that is open in w. It must run after the last Add,
    // since whatever is added later would be missing from the output while its index is already in
    // use.
    void Write(Writer& w) const {
        w.Key("buffers");
        w.StartArray();
        w.StartObject();
        w.Key("byteLength");
        w.Uint64(data_.size());
        w.Key("uri");
        // The data travels inside the JSON as a data URI, so the figure is one self-contained
        // file. byteLength above counts the raw bytes, not the longer base64 text.
        w.String(("data:application/octet-stream;base64," + engine::crypto::Base64Encode(data_)).c_str());
        w.EndObject();
        w.EndArray();
        w.Key("bufferViews");
        w.StartArray();
        for (const Access& a : accessors_) {
            w.StartObject();
            w.Key("buffer");
            w.Int(0);
            w.Key("byteOffset");
            w.Uint64(a.offset);
            w.Key("byteLength");
            w.Uint64(a.bytes);
            w.EndObject();
        }
        w.EndArray();
        w.Key("accessors");
        w.StartArray();
        for (std::size_t i = 0; i < accessors_.size(); ++i) {
            const Access& a = accessors_[i];
            w.StartObject();
            // Add makes one view per accessor, so both share the same index.
            w.Key("bufferView");
            w.Uint64(i);
            w.Key("componentType");
            w.Int(a.component);
            w.Key("count");
            w.Uint64(a.count);
            w.Key("type");
            w.String(a.type);
            for (auto [key, values] : {std::pair{"min", &a.min}, std::pair{"max", &a.max}}) {
                // Accessors added without bounds get no min or max member, rather than an empty
                // array.
                if (values->empty()) continue;
                w.Key(key);
                w.StartArray();
                for (float f : *values) w.Double(f);
                w.EndArray();
            }
            w.EndObject();
        }
        w.EndArray();
    }

private:
    struct Access {
        std::size_t offset, bytes;
        int component;
        // Kept as a pointer, not copied: callers pass string literals.
        const char* type;
        std::size_t count;
        std::vector<float> min, max;
    };
    std::vector<std::uint8_t> data_;
    std::vector<Access> accessors_;
};

// n points out of the box, while u and v are positive axes, so that their dot products with the
// half size are positive.
struct Faces {
    glm::vec3 n, u, v;  // u x v = n: corners -u-v, +u-v, +u+v, -u+v wind counterclockwise seen from outside
};
constexpr Faces kFaces[] = {
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
};

void Array3(Writer& w, const char* key, glm::vec3 v) {
    w.Key(key);
    w.StartArray();
    for (int i = 0; i < 3; ++i) w.Double(v[i]);
    w.EndArray();
}

}  // namespace

std::vector<std::uint8_t> FigureGltf(float scale, bool centred) {
    const Shape shape = MakeShape(scale, centred);
    Buffer buf;
    // Vertices of every box, grouped into one primitive per look.
    std::vector<float> pos, nrm, wgt;
    // Indices into the skin's joints array, not node numbers. That array is written in kJoints
    // order, so the joint's own number fits.
    std::vector<std::uint16_t> jnt;
    // One index list per look. The vertex arrays are shared by all the primitives, which differ
    // only in indices and material.
    std::vector<std::vector<std::uint16_t>> indices(kLooks);
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (int look = 0; look < kLooks; ++look)
        for (const Box& b : kBoxes) {
            if (b.look != look) continue;
            const glm::vec3 c = shape.BindPosition(b.joint) + b.centre * scale, h = b.size * (scale * 0.5f);
            for (const Faces& f : kFaces) {
                // The number of the face's first corner, read before the four are added. 13 boxes
                // of 6 faces with 4 corners make 312 vertices, well within 16 bits.
                const auto base = static_cast<std::uint16_t>(pos.size() / 3);
                const glm::vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
                // Each face gets its own four vertices: corners shared between faces would have to
                // share a normal, and the edges would be shaded round.
                for (const glm::vec2& k : corners) {
                    // n may be negative, so its absolute value picks the half size along it and n
                    // itself gives the side. For the +x face of the Hips box at scale 1, c = (0,
                    // 0.92, 0) and h = (0.17, 0.08, 0.1), so the first corner is (0.17, 0.84,
                    // -0.1).
                    const glm::vec3 p = c + f.n * glm::dot(glm::abs(f.n), h) +
                                        f.u * (k.x * glm::dot(f.u, h)) + f.v * (k.y * glm::dot(f.v, h));
                    lo = glm::min(lo, p);
                    hi = glm::max(hi, p);
                    pos.insert(pos.end(), {p.x, p.y, p.z});
                    nrm.insert(nrm.end(), {f.n.x, f.n.y, f.n.z});
                    jnt.insert(jnt.end(), {static_cast<std::uint16_t>(b.joint), 0, 0, 0});
                    // The full weight goes to the first joint; the other three slots are unused,
                    // and glTF wants the weights to add up to 1.
                    wgt.insert(wgt.end(), {1, 0, 0, 0});
                }
                // Two triangles per face, 0-1-2 and 0-2-3, which keep the counterclockwise order
                // of the corners and so face outwards.
                for (std::uint16_t i : {0, 1, 2, 0, 2, 3})
                    indices[static_cast<std::size_t>(look)].push_back(static_cast<std::uint16_t>(base + i));
            }
        }
    const std::size_t vertices = pos.size() / 3;
    // glTF requires min and max on positions. They are collected from the same floats that are
    // stored, so they match exactly.
    const int aPos =
        buf.Add(pos.data(), pos.size() * 4, 5126, "VEC3", vertices, {lo.x, lo.y, lo.z}, {hi.x, hi.y, hi.z});
    const int aNrm = buf.Floats(nrm, "VEC3", 3);
    const int aJnt = buf.Add(jnt.data(), jnt.size() * 2, 5123, "VEC4", vertices);
    const int aWgt = buf.Floats(wgt, "VEC4", 4);
    std::vector<int> aIdx;
    for (auto& idx : indices) aIdx.push_back(buf.Add(idx.data(), idx.size() * 2, 5123, "SCALAR", idx.size()));
    std::vector<float> ibm;
    for (int j = 0; j < kJointCount; ++j) {
        // Takes a vertex from model space into the joint's space. At rest the joint's own
        // transform undoes it, and the mesh appears as built. The vertices already hold scale and
        // offset, so the matrix must come from the same shape.
        const glm::mat4 inv = glm::inverse(glm::translate(glm::mat4(1), shape.BindPosition(j)));
        // glm stores matrices column by column, the order glTF expects, so the 16 floats are
        // copied as they are.
        const float* f = &inv[0][0];
        ibm.insert(ibm.end(), f, f + 16);
    }
    const int aIbm = buf.Floats(ibm, "MAT4", 16);

    // Nodes: 0 "Figure" (the top), 1 "Body" (the skinned mesh), 2.. the joints.
    const auto node = [](int joint) { return joint + 2; };
    rapidjson::StringBuffer sb;
    Writer w(sb);
    w.StartObject();
    w.Key("asset");
    w.StartObject();
    w.Key("version");
    w.String("2.0");
    w.Key("generator");
    w.String("vok demo figure");
    w.EndObject();
    w.Key("scene");
    w.Int(0);
    w.Key("scenes");
    w.StartArray();
    w.StartObject();
    w.Key("nodes");
    w.StartArray();
    w.Int(0);
    w.EndArray();
    w.EndObject();
    w.EndArray();

    w.Key("nodes");
    w.StartArray();
    w.StartObject();
    w.Key("name");
    w.String("Figure");
    w.Key("children");
    w.StartArray();
    w.Int(1);
    // Only root joints hang from the top node; the others are reached through their parents'
    // children lists.
    for (int j = 0; j < kJointCount; ++j)
        if (kJoints[j].parent < 0) w.Int(node(j));
    w.EndArray();
    w.EndObject();
    w.StartObject();
    w.Key("name");
    w.String("Body");
    w.Key("mesh");
    w.Int(0);
    w.Key("skin");
    w.Int(0);
    w.EndObject();
    for (int j = 0; j < kJointCount; ++j) {
        w.StartObject();
        w.Key("name");
        w.String(kJoints[j].name);
        Array3(w, "translation", shape.At(j));
        std::vector<int> children;
        for (int c = 0; c < kJointCount; ++c)
            if (kJoints[c].parent == j) children.push_back(node(c));
        // glTF doesn't allow an empty children array, so end joints such as Head leave the member
        // out.
        if (!children.empty()) {
            w.Key("children");
            w.StartArray();
            for (int c : children) w.Int(c);
            w.EndArray();
        }
        w.EndObject();
    }
    w.EndArray();

    w.Key("skins");
    w.StartArray();
    w.StartObject();
    w.Key("inverseBindMatrices");
    w.Int(aIbm);
    w.Key("skeleton");
    w.Int(node(kHips));
    w.Key("joints");
    w.StartArray();
    // The order must match that of the inverse bind matrices, which glTF pairs with this list by
    // position.
    for (int j = 0; j < kJointCount; ++j) w.Int(node(j));
    w.EndArray();
    w.EndObject();
    w.EndArray();

    w.Key("materials");
    w.StartArray();
    // One material per look in enum order, since a primitive names its material by the look's
    // number.
    for (int look = 0; look < kLooks; ++look) {
        w.StartObject();
        w.Key("pbrMetallicRoughness");
        w.StartObject();
        w.Key("baseColorFactor");
        w.StartArray();
        for (float f : kColors[look]) w.Double(f);
        w.EndArray();
        w.EndObject();
        w.EndObject();
    }
    w.EndArray();

    w.Key("meshes");
    w.StartArray();
    w.StartObject();
    w.Key("name");
    w.String("Body");
    w.Key("primitives");
    w.StartArray();
    for (int look = 0; look < kLooks; ++look) {
        w.StartObject();
        w.Key("attributes");
        w.StartObject();
        for (auto [name, a] : {std::pair{"POSITION", aPos}, std::pair{"NORMAL", aNrm},
                               std::pair{"JOINTS_0", aJnt}, std::pair{"WEIGHTS_0", aWgt}}) {
            w.Key(name);
            w.Int(a);
        }
        w.EndObject();
        w.Key("indices");
        w.Int(aIdx[static_cast<std::size_t>(look)]);
        w.Key("material");
        w.Int(look);
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    w.EndArray();

    // Each clip: one sampler and channel per turned joint, and one for each lifted joint's translation.
    w.Key("animations");
    w.StartArray();
    for (const Clip& clip : Clips()) {
        // One time accessor serves all the channels of the clip.
        const int input = buf.Floats(clip.times, "SCALAR", 1);
        struct Channel {
            int node, output;
            const char* path;
        };
        // Collected first because samplers and channels are two separate arrays in the JSON, each
        // written by a pass over this list.
        std::vector<Channel> channels;
        for (const Turn& t : clip.turns) {
            std::vector<float> q;
            for (float d : t.degrees) {
                const glm::quat r = glm::angleAxis(glm::radians(d), t.axis);
                // glTF wants x, y, z, w, whereas glm's constructor takes w first, so the parts are
                // named one by one. 30 degrees about x gives about (0.259, 0, 0, 0.966).
                q.insert(q.end(), {r.x, r.y, r.z, r.w});
            }
            channels.push_back({node(t.joint), buf.Floats(q, "VEC4", 4), "rotation"});
        }
        for (const Lift& l : clip.lifts) {
            std::vector<float> p;
            for (float dy : l.dy) {
                // An animated translation replaces the node's own, so the rest position has to be
                // included. The hips of walk at scale 2, not centred, peak at 0.9 * 2 + 0.02 * 2 =
                // 1.84.
                const glm::vec3 at = shape.At(l.joint) + glm::vec3(0, dy * scale, 0);
                p.insert(p.end(), {at.x, at.y, at.z});
            }
            channels.push_back({node(l.joint), buf.Floats(p, "VEC3", 3), "translation"});
        }
        w.StartObject();
        w.Key("name");
        w.String(clip.name);
        w.Key("samplers");
        w.StartArray();
        for (const Channel& c : channels) {
            w.StartObject();
            w.Key("input");
            w.Int(input);
            w.Key("output");
            w.Int(c.output);
            w.Key("interpolation");
            w.String("LINEAR");
            w.EndObject();
        }
        w.EndArray();
        w.Key("channels");
        w.StartArray();
        for (std::size_t i = 0; i < channels.size(); ++i) {
            w.StartObject();
            w.Key("sampler");
            // Sampler and channel come from the same entry of channels, so they share an index.
            w.Uint64(i);
            w.Key("target");
            w.StartObject();
            w.Key("node");
            w.Int(channels[i].node);
            w.Key("path");
            w.String(channels[i].path);
            w.EndObject();
            w.EndObject();
        }
        w.EndArray();
        w.EndObject();
    }
    w.EndArray();

    // Last, because the animations above were still adding accessors; the order of members in a
    // JSON object carries no meaning.
    buf.Write(w);
    w.EndObject();
    const std::string text = sb.GetString();
    return {text.begin(), text.end()};
}

// The text of a controller for the figure's three clips. The "clip" values must match the names in
// Clips(). kick, the one state that doesn't loop, also has an onEnd transition to idle.
std::string FigureController(const std::string& model) {
    // model goes in as it is, without JSON escaping, so it must hold no quotes or backslashes.
    const std::string clips = "\"clips\": [\"" + model + "\"],";
    return "{\n  " + clips + R"(
  "defaultState": "idle",
  "crossFade": 0.15,
  "states": [
    { "name": "idle", "clip": "idle", "loop": true },
    { "name": "walk", "clip": "walk", "loop": true },
    { "name": "kick", "clip": "kick", "loop": false }
  ],
  "transitions": [
    { "from": "*", "trigger": "kick", "to": "kick", "duration": 0.1 },
    { "from": "*", "trigger": "walk", "to": "walk" },
    { "from": "*", "trigger": "idle", "to": "idle" },
    { "from": "kick", "onEnd": true, "to": "idle", "duration": 0.25 }
  ]
}
)";
}

}  // namespace demo
