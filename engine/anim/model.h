// Model: a node hierarchy with its meshes (skinned or not), skins and animation clips, read from a
// glTF 2.0 file. Instantiate builds the nodes as objects; a ModelRoot component does so from scene and
// prefab files. glTF is right-handed and this engine left-handed: the reader mirrors the z axis (positions,
// normals, rotations, bind matrices, animation keys) and turns each triangle's winding back, so a model
// keeps its handedness (its left hand stays its left) and its front faces.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animation_clip.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/color.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace engine {

class GameObject;
class Transform;

struct ModelNode {
    std::string name;  // unique among its siblings (the reader renames repeats)
    int parent = -1;   // parents come before their children
    Vector3 position{0};
    Quaternion rotation{1, 0, 0, 0};
    Vector3 scale{1};
    int mesh = -1;  // into Model::meshes
};

struct ModelMesh {
    std::shared_ptr<Mesh> mesh;  // with bone weights and bind poses when skinned
    std::vector<int> materials;  // per submesh, into Model::materials; -1 for the default
    std::vector<int> joints;     // nodes, one per bind pose; empty for a rigid mesh
};

class Model final : public Object {
public:
    explicit Model(std::string name) : Object(std::move(name)) {}

    std::vector<ModelNode> nodes;
    std::vector<ModelMesh> meshes;
    std::vector<Color> materialColors;                 // base colours of the file's materials
    std::vector<std::shared_ptr<Material>> materials;  // made from them by MakeMaterials
    std::vector<std::shared_ptr<AnimationClip>> clips;

    // The path of a node from the model's top ("Figure/Hips/Spine"), as clips name it.
    std::string PathOf(int node) const;
    std::shared_ptr<AnimationClip> FindClip(std::string_view name) const;
    // Makes the "Standard" materials of the file's base colours. Main thread (shaders belong to it).
    void MakeMaterials();

    // Builds every node as an object under `parent` (at the top of the active scene when null), with
    // mesh renderers, or skinned mesh renderers bound to the joints' objects. Returns the top nodes.
    std::vector<GameObject*> Instantiate(Transform* parent) const;
};

// Limits one model file may reach, checked before its data is read.
inline constexpr std::size_t kMaxModelNodes = 4096;
inline constexpr std::size_t kMaxModelVertices = std::size_t{1} << 22;
inline constexpr std::size_t kMaxModelIndices = std::size_t{1} << 24;
inline constexpr std::size_t kMaxModelKeys = std::size_t{1} << 22;

// Reads a .gltf with embedded buffers or a .glb (`binary`), checked whole: every accessor, index and count,
// node links (one parent each, no cycles), skins (joints are nodes, at most 48, one inverse bind matrix
// each), joint indices below their skin's joints, and animation channels naming existing nodes. Throws
// std::runtime_error "<file>: ..." naming what is wrong. Touches no live engine object (runs on a worker).
std::shared_ptr<Model> ReadGltfModel(std::span<const std::uint8_t> bytes, bool binary, std::string name,
                                     const std::string& file);

}  // namespace engine
