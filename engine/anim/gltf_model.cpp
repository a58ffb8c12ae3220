// The glTF reader behind Model: the file's nodes, meshes, skins, materials and animations, checked whole
// before anything is made.
#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <set>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/anim/gltf_read.h"
#include "engine/anim/model.h"
#include "engine/core/log.h"
#include "engine/render/device.h"
#include "engine/render/gltf_file.h"

namespace engine {
namespace {

// Right-handed to left-handed: the mirror through the xy plane.
Vector3 Mirror(const Vector3& v) {
    // Only z changes sign: (1, 2, 3) becomes (1, 2, -3). Positions and normals pass through here,
    // but scales do not, since a size along an axis has no handedness.
    return {v.x, v.y, -v.z};
}
// A turn about z looks the same in the mirror, while turns about x and y run the other way; hence
// x and y are negated and z and w stay.
Quaternion Mirror(const Quaternion& q) {
    return Quaternion(q.w, -q.x, -q.y, q.z);
}
// The mirror is its own inverse, so this is a change of basis. It keeps products intact: Mirror(a
// * b) equals Mirror(a) * Mirror(b), which lets node and bind matrices be mirrored one by one.
Matrix4x4 Mirror(const Matrix4x4& m) {
    const Matrix4x4 s = glm::scale(Matrix4x4(1), Vector3(1, 1, -1));
    return s * m * s;
}

// An empty list counts as finite, so absent data passes.
bool Finite(std::span<const float> v) {
    return std::all_of(v.begin(), v.end(), [](float f) { return std::isfinite(f); });
}

// Translation, rotation and scale of a node matrix (no shear in a glTF node's matrix).
void Decompose(const Matrix4x4& m, ModelNode& n) {
    // Matrices are stored by column: m[3] holds the translation, m[0] to m[2] the scaled axes.
    n.position = Vector3(m[3]);
    Vector3 s(glm::length(Vector3(m[0])), glm::length(Vector3(m[1])), glm::length(Vector3(m[2])));
    // Lengths lose the sign, and a negative determinant shows that the matrix reflects. Putting
    // the sign on x is enough, as the rotation takes up the rest: a flip of z alone becomes scale
    // (-1, 1, 1) with a half turn about y.
    if (glm::determinant(glm::mat3(m)) < 0) s.x = -s.x;
    n.scale = s;
    // Dividing by the signed scale leaves the rotation. A zero scale divides by 1 instead, which
    // avoids a division by zero.
    glm::mat3 r(Vector3(m[0]) / (s.x != 0 ? s.x : 1), Vector3(m[1]) / (s.y != 0 ? s.y : 1),
                Vector3(m[2]) / (s.z != 0 ? s.z : 1));
    n.rotation = glm::normalize(glm::quat_cast(r));
}

// Carries the state of one read. Nodes fills order_ and newIndex_, through which the other steps
// translate glTF node numbers, and the three counters hold the whole file to its limits. Results
// are appended to the model, so a Reader is meant for a single Run. It keeps references only: the
// parsed file, the name and the model must outlive it.
class Reader {
public:
    Reader(const tinygltf::Model& g, const std::string& file, Model& out) : g_(g), file_(file), out_(out) {}

    // Nodes has to come first: joints need newIndex_, and animation paths need the final node
    // names and parents.
    void Run() {
        Nodes();
        Materials();
        // Output node i was made from glTF node order_[i], so both are at hand here. Meshes are
        // built on demand from this loop; one that no node draws is neither built nor counted.
        for (std::size_t i = 0; i < order_.size(); ++i) {
            const auto& src = g_.nodes[static_cast<std::size_t>(order_[i])];
            if (src.mesh >= 0) out_.nodes[i].mesh = MeshFor(src.mesh, src.skin, order_[i]);
        }
        for (std::size_t a = 0; a < g_.animations.size(); ++a) Animation(a);
    }

private:
    // Makes the error but leaves the throw to the caller, as primFail in BuildMesh does.
    std::runtime_error Fail(const std::string& what) const { return gltf::Error(file_, what); }

    // Links, order (parents first), transforms and unique names.
    void Nodes() {
        const std::size_t n = g_.nodes.size();
        if (n > kMaxModelNodes) throw Fail("more than " + std::to_string(kMaxModelNodes) + " nodes");
        // The parent of each glTF node by its old index; -1 marks a top node.
        std::vector<int> parent(n, -1);
        for (std::size_t i = 0; i < n; ++i)
            for (int c : g_.nodes[i].children) {
                // The range is checked before the child number is used as an index into parent.
                if (c < 0 || static_cast<std::size_t>(c) >= n)
                    throw Fail("node " + std::to_string(i) + " has a child " + std::to_string(c) +
                               " that does not exist");
                if (static_cast<std::size_t>(c) == i)
                    throw Fail("node " + std::to_string(c) + " is its own child");
                // This also refuses a child listed twice under the same parent. With one parent at
                // most, each node enters the queue below at most once, so that loop ends.
                if (parent[static_cast<std::size_t>(c)] >= 0)
                    throw Fail("node " + std::to_string(c) + " has more than one parent");
                parent[static_cast<std::size_t>(c)] = static_cast<int>(i);
            }
        // Breadth first from the top nodes; a node never reached lies on a loop of children.
        std::deque<int> todo;
        for (std::size_t i = 0; i < n; ++i)
            if (parent[i] < 0) todo.push_back(static_cast<int>(i));
        // -1 means not reached yet; the check after the loop relies on it.
        newIndex_.assign(n, -1);
        // If node 2 is the top node with children 0 and 1, order_ becomes 2, 0, 1 and newIndex_
        // becomes 1, 2, 0.
        while (!todo.empty()) {
            const int i = todo.front();
            todo.pop_front();
            newIndex_[static_cast<std::size_t>(i)] = static_cast<int>(order_.size());
            order_.push_back(i);
            for (int c : g_.nodes[static_cast<std::size_t>(i)].children) todo.push_back(c);
        }
        // With 3 a child of 4 and 4 a child of 3, both have a parent, so neither starts in the
        // queue and both still hold -1.
        for (std::size_t i = 0; i < n; ++i)
            if (newIndex_[i] < 0) throw Fail("node " + std::to_string(i) + " is its own ancestor");

        std::map<std::pair<int, std::string>, int> seen;  // (parent, name) -> repeats so far
        for (int old : order_) {
            const auto& src = g_.nodes[static_cast<std::size_t>(old)];
            ModelNode node;
            // Parents come first in order_, so the parent's new index is always smaller than the
            // node's own.
            node.parent = parent[static_cast<std::size_t>(old)] < 0
                              ? -1
                              : newIndex_[static_cast<std::size_t>(parent[static_cast<std::size_t>(old)])];
            std::string base = src.name.empty() ? "node" + std::to_string(old) : src.name;
            // A path names one node, so a name repeated among siblings gets a number.
            const int repeat = seen[{node.parent, base}]++;
            node.name = repeat == 0 ? base : base + "_" + std::to_string(repeat);
            auto where = [&] { return "node " + std::to_string(old) + " (\"" + base + "\")"; };
            // A matrix takes the place of separate translation, rotation and scale: when one is
            // given, the others are not read.
            if (src.matrix.size() == 16) {
                std::vector<float> m(src.matrix.begin(), src.matrix.end());
                if (!Finite(m)) throw Fail(where() + ": a matrix that is not finite");
                Decompose(Mirror(glm::make_mat4(m.data())), node);
            } else {
                // Parts the file leaves out are empty, so they add nothing to this check and the
                // node keeps the defaults of ModelNode for them.
                std::vector<float> trs;
                for (double d : src.translation) trs.push_back(float(d));
                for (double d : src.rotation) trs.push_back(float(d));
                for (double d : src.scale) trs.push_back(float(d));
                if (!Finite(trs)) throw Fail(where() + ": a transform that is not finite");
                if (src.translation.size() == 3)
                    node.position =
                        Mirror(Vector3(src.translation[0], src.translation[1], src.translation[2]));
                if (src.rotation.size() == 4) {
                    // glTF writes x, y, z, w, whereas the quaternion's constructor takes w first.
                    const Quaternion q(float(src.rotation[3]), float(src.rotation[0]), float(src.rotation[1]),
                                       float(src.rotation[2]));
                    // A rotation of no length cannot be normalized. The negated comparison would
                    // also catch a length that is not a number.
                    if (!(glm::length(q) > 1e-6f)) throw Fail(where() + ": a rotation of no length");
                    node.rotation = Mirror(glm::normalize(q));
                }
                // The scale is copied unmirrored: mirroring a pure scale matrix on both sides
                // gives the same matrix back.
                if (src.scale.size() == 3) node.scale = Vector3(src.scale[0], src.scale[1], src.scale[2]);
            }
            out_.nodes.push_back(std::move(node));
        }
    }

    // Adds one colour for each material, in file order, so that the material numbers kept with the
    // meshes also index this list. Without a factor of four numbers the colour is white.
    void Materials() {
        for (const auto& m : g_.materials) {
            const auto& f = m.pbrMetallicRoughness.baseColorFactor;
            Color c(1);
            if (f.size() == 4)
                for (int i = 0; i < 4; ++i)
                    c[i] = std::clamp(float(f[static_cast<std::size_t>(i)]), 0.0f, 1.0f);
            // One sum tests all four channels: if any of them is not finite, the sum is not
            // either, and the material falls back to white.
            out_.materialColors.push_back(std::isfinite(c.r + c.g + c.b + c.a) ? c : Color(1));
        }
    }

    // The model mesh of glTF mesh `m` drawn with skin `s` (-1: none), made on first use.
    int MeshFor(int m, int s, int node) {
        // The caller has already ruled out a negative mesh number, so only the upper end needs a
        // check.
        if (static_cast<std::size_t>(m) >= g_.meshes.size())
            throw Fail("node " + std::to_string(node) + " names a mesh " + std::to_string(m) +
                       " that does not exist");
        if (s >= 0 && static_cast<std::size_t>(s) >= g_.skins.size())
            throw Fail("node " + std::to_string(node) + " names a skin " + std::to_string(s) +
                       " that does not exist");
        // The skin is part of the key because joints and bind poses belong to the skin: one mesh
        // drawn with two skins is built twice, while nodes that share both share the result.
        auto key = std::make_pair(m, s);
        if (auto it = built_.find(key); it != built_.end()) return it->second;
        ModelMesh mm;
        // The joints must be filled in before BuildMesh, which checks vertex joint numbers against
        // their count and clears them if the mesh turns out rigid.
        if (s >= 0) mm.joints = Joints(s);
        mm.mesh = BuildMesh(g_.meshes[static_cast<std::size_t>(m)], m, s, mm);
        out_.meshes.push_back(std::move(mm));
        const int index = static_cast<int>(out_.meshes.size()) - 1;
        built_[key] = index;
        return index;
    }

    // Translates a skin's joints to output node indices. The order and any repeats are kept,
    // because vertices and bind poses refer to a joint by its place in this list.
    std::vector<int> Joints(int s) {
        const auto& skin = g_.skins[static_cast<std::size_t>(s)];
        const std::string where = "skin " + std::to_string(s);
        if (skin.joints.empty()) throw Fail(where + " has no joints");
        if (skin.joints.size() > static_cast<std::size_t>(gfx::kMaxSkinJoints))
            throw Fail(where + " has " + std::to_string(skin.joints.size()) + " joints, at most " +
                       std::to_string(gfx::kMaxSkinJoints));
        std::vector<int> out;
        for (int j : skin.joints) {
            if (j < 0 || static_cast<std::size_t>(j) >= g_.nodes.size())
                throw Fail(where + " names a joint " + std::to_string(j) + " that is no node");
            out.push_back(newIndex_[static_cast<std::size_t>(j)]);
        }
        return out;
    }

    // Joins the triangle primitives of a glTF mesh into one Mesh: vertices go into shared arrays,
    // and each primitive becomes a submesh. A first pass only counts against the limits, a second
    // reads and checks the data. It also fills mm.materials, and empties mm.joints when the mesh
    // cannot be skinned.
    std::shared_ptr<Mesh> BuildMesh(const tinygltf::Mesh& src, int m, int s, ModelMesh& mm) {
        const std::string meshName = "mesh " + std::to_string(m);
        auto primFail = [&](std::size_t k, const std::string& why) {
            return Fail(meshName + " primitive " + std::to_string(k) + ": " + why);
        };
        // A mode of -1 means that the file gave none, for which glTF assumes triangles. Points,
        // lines, strips and fans are skipped in both passes.
        auto isTriangles = [](const tinygltf::Primitive& p) {
            return p.mode == TINYGLTF_MODE_TRIANGLES || p.mode == -1;
        };
        // Sizes first, from the accessors alone, so that no count in the file makes the reader allocate
        // beyond the limits (one accessor may serve any number of primitives and meshes).
        for (std::size_t k = 0; k < src.primitives.size(); ++k) {
            const auto& p = src.primitives[k];
            if (!isTriangles(p)) continue;
            auto pos = p.attributes.find("POSITION");
            if (pos == p.attributes.end()) throw primFail(k, "no positions");
            const std::size_t v = gltf::Count(g_, pos->second, file_, "POSITION");
            // A primitive without indices uses each vertex once, so its vertex count is its index
            // count, as in the second pass.
            const std::size_t i = p.indices >= 0 ? gltf::Count(g_, p.indices, file_, "indices") : v;
            // Comparing with what is left avoids a sum that could wrap around. The counter never
            // passes the limit, so the subtraction cannot wrap either: with 90 of 100 used, 20
            // more fail because 20 > 10.
            if (v > kMaxModelVertices - vertices_)
                throw Fail("more than " + std::to_string(kMaxModelVertices) + " vertices");
            if (i > kMaxModelIndices - indices_)
                throw Fail("more than " + std::to_string(kMaxModelIndices) + " indices");
            vertices_ += v;
            indices_ += i;
        }
        const std::size_t jointCount = mm.joints.size();
        std::vector<Vector3> pos, nrm;
        std::vector<Vector2> uv;
        std::vector<BoneWeight> weights;
        std::vector<std::vector<std::uint32_t>> subs;
        // The arrays run across all primitives, so an attribute missing from one would shift the
        // entries of those after it. A single gap therefore drops that attribute for the whole
        // mesh.
        bool allNormals = true, allUv = true, allWeights = s >= 0;
        for (std::size_t k = 0; k < src.primitives.size(); ++k) {
            const auto& p = src.primitives[k];
            if (!isTriangles(p)) continue;
            // Reads one attribute as floats. An empty result means that the primitive lacks it,
            // which the callers take as a gap, not an error.
            auto floats = [&](const char* attr, int comps, bool normalized) -> std::vector<float> {
                auto it = p.attributes.find(attr);
                if (it == p.attributes.end()) return {};
                auto f = gltf::Floats(g_, it->second, comps, normalized, file_, attr);
                if (!Finite(f)) throw primFail(k, std::string(attr) + " holds a number that is not finite");
                return f;
            };
            const auto v = floats("POSITION", 3, false);
            const std::size_t count = v.size() / 3;
            auto sameCount = [&](std::size_t n, const char* what) {
                if (n != count)
                    throw primFail(k, std::string(what) + " has " + std::to_string(n) + " entries for " +
                                          std::to_string(count) + " positions");
            };
            // Taken before this primitive's vertices are added: it is the place of its first
            // vertex in the shared array.
            const auto base = static_cast<std::uint32_t>(pos.size());
            for (std::size_t i = 0; i < count; ++i)
                pos.push_back(Mirror(Vector3(v[3 * i], v[3 * i + 1], v[3 * i + 2])));
            if (auto n = floats("NORMAL", 3, false); !n.empty()) {
                sameCount(n.size() / 3, "NORMAL");
                for (std::size_t i = 0; i < count; ++i)
                    nrm.push_back(Mirror(Vector3(n[3 * i], n[3 * i + 1], n[3 * i + 2])));
            } else {
                allNormals = false;
            }
            // Texture coordinates are copied as they stand, since the mirror concerns only space.
            if (auto t = floats("TEXCOORD_0", 2, true); !t.empty()) {
                sameCount(t.size() / 2, "TEXCOORD_0");
                for (std::size_t i = 0; i < count; ++i) uv.emplace_back(t[2 * i], t[2 * i + 1]);
            } else {
                allUv = false;
            }
            if (s >= 0) {
                auto j = p.attributes.find("JOINTS_0");
                auto w = floats("WEIGHTS_0", 4, true);
                // A skin without both attributes is no error: the mesh is then drawn rigidly.
                if (j == p.attributes.end() || w.empty()) {
                    allWeights = false;
                } else {
                    const auto joints = gltf::Uints(g_, j->second, 4, file_, "JOINTS_0");
                    sameCount(joints.size() / 4, "JOINTS_0");
                    sameCount(w.size() / 4, "WEIGHTS_0");
                    for (std::size_t i = 0; i < count; ++i) {
                        BoneWeight bw;
                        float total = 0;
                        for (std::size_t c = 0; c < 4; ++c) {
                            // Negative weights count as 0. The joint number matters only where the
                            // weight is positive; other slots may hold any number and are set to
                            // joint 0. Weights of 2, 1, 1 and 0 total 4 and end as 0.5, 0.25, 0.25
                            // and 0.
                            const float wc = std::max(w[4 * i + c], 0.0f);
                            const std::uint32_t jc = joints[4 * i + c];
                            if (wc > 0 && jc >= jointCount)
                                throw primFail(k, "vertex " + std::to_string(i) + " names joint " +
                                                      std::to_string(jc) + " of " +
                                                      std::to_string(jointCount));
                            bw.bone[c] = wc > 0 ? static_cast<int>(jc) : 0;
                            bw.weight[c] = wc;
                            total += wc;
                        }
                        // Weights add up to one, as the shader expects; a vertex of no weight stays rigid.
                        if (total > 0)
                            for (auto& wc : bw.weight) wc /= total;
                        weights.push_back(bw);
                    }
                }
            }
            std::vector<std::uint32_t> idx;
            if (p.indices >= 0) {
                idx = gltf::Uints(g_, p.indices, 1, file_, "indices");
                for (auto& i : idx) {
                    // The index is checked against this primitive's own vertices before the offset
                    // is added; afterwards, a bad one could land on a vertex of another primitive.
                    // With base 4, index 2 becomes 6.
                    if (i >= count)
                        throw primFail(k, "index " + std::to_string(i) + " past its " +
                                              std::to_string(count) + " vertices");
                    i += base;
                }
            } else {
                idx.resize(count);
                for (std::uint32_t i = 0; i < idx.size(); ++i) idx[i] = base + i;
            }
            // Whole triangles are settled first, because the swap below walks the list in steps of
            // three.
            if (idx.size() % 3 != 0)
                throw primFail(k, std::to_string(idx.size()) + " indices do not make whole triangles");
            // The mirror turns each triangle's winding over; turning it back keeps glTF's front faces ours.
            for (std::size_t t = 0; t + 2 < idx.size(); t += 3) std::swap(idx[t + 1], idx[t + 2]);
            subs.push_back(std::move(idx));
            if (p.material >= 0 && static_cast<std::size_t>(p.material) >= g_.materials.size())
                throw primFail(k, "a material " + std::to_string(p.material) + " that does not exist");
            // Entry i belongs to submesh i, as both lists grow once for each triangle primitive. A
            // negative number stays in the list to mean no material.
            mm.materials.push_back(p.material);
        }
        // This also refuses a mesh made only of points, lines, strips or fans.
        if (subs.empty()) throw Fail(meshName + " has no triangles");
        auto mesh = std::make_shared<Mesh>(src.name.empty() ? out_.Name() : src.name);
        mesh->SetVertices(std::move(pos));
        if (allNormals) mesh->SetNormals(std::move(nrm));
        if (allUv) mesh->SetUV(std::move(uv));
        // The submeshes must exist before triangles are assigned to them by number.
        mesh->SetSubMeshCount(static_cast<int>(subs.size()));
        for (std::size_t i = 0; i < subs.size(); ++i)
            mesh->SetTriangles(std::move(subs[i]), static_cast<int>(i));
        // Normals are derived from the triangles, so this has to follow SetTriangles. If only some
        // primitives had normals, those are dropped and all are computed anew.
        if (!allNormals) mesh->RecalculateNormals();
        // Bone weights are set only if each triangle primitive supplied them, so their number
        // matches the vertices.
        if (s >= 0 && allWeights) {
            mesh->SetBoneWeights(std::move(weights));
            mesh->SetBindposes(Bindposes(s));
        } else {
            mm.joints.clear();  // drawn rigidly
        }
        mesh->RecalculateBounds();
        return mesh;
    }

    // Returns one matrix for each joint, in the skin's order. A skin without inverse bind matrices
    // gets identities, as glTF prescribes.
    std::vector<Matrix4x4> Bindposes(int s) {
        const auto& skin = g_.skins[static_cast<std::size_t>(s)];
        std::vector<Matrix4x4> out(skin.joints.size(), Matrix4x4(1));
        if (skin.inverseBindMatrices < 0) return out;
        const auto f = gltf::Floats(g_, skin.inverseBindMatrices, 16, false, file_, "inverseBindMatrices");
        if (f.size() / 16 != out.size())
            throw Fail("skin " + std::to_string(s) + ": " + std::to_string(f.size() / 16) +
                       " inverse bind matrices for " + std::to_string(out.size()) + " joints");
        if (!Finite(f))
            throw Fail("skin " + std::to_string(s) + ": an inverse bind matrix that is not finite");
        // Mirrored just like the node transforms and the vertices, so that joint times bind pose
        // still carries a vertex to the right place.
        for (std::size_t j = 0; j < out.size(); ++j) out[j] = Mirror(glm::make_mat4(&f[16 * j]));
        return out;
    }

    // Makes one clip from one glTF animation, with a curve for each playable channel. Keys are
    // converted to the same handedness as the nodes, and targets become paths, which is how a clip
    // names the objects it moves.
    void Animation(std::size_t a) {
        const auto& anim = g_.animations[a];
        const std::string name = anim.name.empty() ? "animation" + std::to_string(a) : anim.name;
        const std::string where = "animation \"" + name + "\"";
        auto clip = std::make_shared<AnimationClip>(name);
        bool warned = false;
        for (std::size_t c = 0; c < anim.channels.size(); ++c) {
            const auto& ch = anim.channels[c];
            const std::string at = where + " channel " + std::to_string(c);
            if (ch.target_node < 0 || static_cast<std::size_t>(ch.target_node) >= g_.nodes.size())
                throw Fail(at + " names node " + std::to_string(ch.target_node) + ", which does not exist");
            ClipCurve curve;
            int width = 3;
            if (ch.target_path == "translation") {
                curve.property = ClipProperty::Position;
            } else if (ch.target_path == "rotation") {
                curve.property = ClipProperty::Rotation;
                width = 4;
            } else if (ch.target_path == "scale") {
                curve.property = ClipProperty::Scale;
            } else {
                // Other targets, such as morph weights, are skipped with one warning for each
                // animation, however many channels it has.
                if (!warned)
                    log::Warning(file_ + ": " + where + ": only translation, rotation and scale are played");
                warned = true;
                continue;
            }
            if (ch.sampler < 0 || static_cast<std::size_t>(ch.sampler) >= anim.samplers.size())
                throw Fail(at + " names sampler " + std::to_string(ch.sampler) + ", which does not exist");
            const auto& sampler = anim.samplers[static_cast<std::size_t>(ch.sampler)];
            // Cubic splines keep their key values, linearly between keys: tangents are not played.
            const bool cubic = sampler.interpolation == "CUBICSPLINE";
            curve.interpolation =
                sampler.interpolation == "STEP" ? Interpolation::Step : Interpolation::Linear;
            // The count is read from the accessor first, so the limit holds before any key is
            // decoded. A sampler shared by two channels counts twice, since each curve gets its
            // own copy.
            const std::size_t keys = gltf::Count(g_, sampler.input, file_, at + " input");
            if (keys > kMaxModelKeys - keys_)
                throw Fail("more than " + std::to_string(kMaxModelKeys) + " animation keys");
            keys_ += keys;
            curve.times = gltf::Floats(g_, sampler.input, 1, false, file_, at + " input");
            const auto values = gltf::Floats(g_, sampler.output, width,
                                             curve.property == ClipProperty::Rotation, file_, at + " output");
            // A cubic key stores three entries: in-tangent, value, out-tangent. Ten cubic rotation
            // keys thus need 10 * 4 * 3 = 120 floats.
            const std::size_t per = cubic ? 3 : 1;
            if (values.size() != curve.times.size() * static_cast<std::size_t>(width) * per)
                throw Fail(at + ": " + std::to_string(values.size() / static_cast<std::size_t>(width)) +
                           " values for " + std::to_string(curve.times.size()) + " keys");
            for (std::size_t k = 0; k < curve.times.size(); ++k) {
                // Skips the in-tangent of a cubic key. For key 2 of a cubic translation the offset
                // is (2 * 3 + 1) * 3 = 21, so floats 21 to 23 are read.
                const float* v = &values[(k * per + (cubic ? 1 : 0)) * static_cast<std::size_t>(width)];
                Vector4 out(0);
                if (curve.property == ClipProperty::Rotation) {
                    Quaternion q(v[3], v[0], v[1], v[2]);
                    // A key of no length becomes the identity rotation, whereas a node's rest
                    // rotation of no length is an error.
                    q = Mirror(glm::length(q) > 1e-6f ? glm::normalize(q) : Quaternion(1, 0, 0, 0));
                    out = Vector4(q.x, q.y, q.z, q.w);
                } else {
                    const Vector3 p(v[0], v[1], v[2]);
                    // Positions are mirrored and scales are not, as for the nodes.
                    out = Vector4(curve.property == ClipProperty::Position ? Mirror(p) : p, 0);
                }
                curve.values.push_back(out);
            }
            // PathOf works on the output nodes, so the path contains the numbered names given to
            // repeated siblings.
            curve.path = out_.PathOf(newIndex_[static_cast<std::size_t>(ch.target_node)]);
            // The clip lasts as long as its longest curve, measured by the last key.
            if (!curve.times.empty()) clip->length = std::max(clip->length, curve.times.back());
            clip->curves.push_back(std::move(curve));
        }
        try {
            clip->Validate();
        } catch (const std::invalid_argument& e) {
            // The message from Validate gains the file and the animation's name here.
            throw Fail(where + ": " + e.what());
        }
        out_.clips.push_back(std::move(clip));
    }

    const tinygltf::Model& g_;
    const std::string& file_;
    Model& out_;
    std::vector<int> order_;     // glTF node indices, parents first
    std::vector<int> newIndex_;  // glTF node index -> index in out_.nodes
    // (mesh, skin) -> index in out_.meshes
    std::map<std::pair<int, int>, int> built_;
    // Totals over the whole file, not for a single mesh or clip.
    std::size_t vertices_ = 0, indices_ = 0, keys_ = 0;
};

}  // namespace

// The parsed file is a local that lives until the Reader is done, and the model copies what it
// needs. A failure leaves as an exception, so the caller never receives a half-filled model.
std::shared_ptr<Model> ReadGltfModel(std::span<const std::uint8_t> bytes, bool binary, std::string name,
                                     const std::string& file) {
    const tinygltf::Model g = ParseGltfFile(bytes, binary, file);
    auto model = std::make_shared<Model>(std::move(name));
    Reader(g, file, *model).Run();
    return model;
}

}  // namespace engine
