// MeshFilter holds the mesh of an object; MeshRenderer draws it with the renderer's materials;
// SkinnedMeshRenderer draws its own mesh bent by a list of bone transforms, on the GPU.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"

namespace engine {

class MeshFilter final : public Component {
public:
    std::shared_ptr<Mesh> sharedMesh;
    // The shared mesh; unlike a per-object copy, changes reach every object that uses it.
    std::shared_ptr<Mesh> mesh() const { return sharedMesh; }
};

class MeshRenderer final : public Renderer {
public:
    Bounds bounds() const override;
    void Draw(gfx::Device& device) override;
};

class SkinnedMeshRenderer final : public Renderer {
public:
    // The mesh in its bind pose, with bone weights and one bind pose (inverse bind matrix) per bone.
    std::shared_ptr<Mesh> sharedMesh;
    // One transform per bind pose of the mesh. Without bones (or with a mesh that has no bone weights, or
    // more bones than a draw can take) the mesh is drawn rigidly with this object's transform.
    std::vector<Ref<Transform>> bones;
    Ref<Transform> rootBone;

    // The world box of the posed mesh: each bone's share of the bind-pose mesh, moved with that bone.
    // (What the mesh itself measures is sharedMesh->bounds(), in its bind pose.)
    Bounds bounds() const override;
    void Draw(gfx::Device& device) override;

private:
    bool CanBend() const;
    // Fills palette_ with each bone's matrix in this object's space; false when the mesh draws rigidly.
    bool Pose();
    std::vector<glm::mat4> palette_;
    // Per bone, the bind-pose box of the vertices it moves (empty extents and NaN-free when none), for
    // the mesh version in boxesOf_.
    mutable std::vector<Bounds> boneBoxes_;
    mutable std::vector<bool> boneUsed_;
    mutable std::uint64_t boxesMesh_ = 0;  // InstanceId
    mutable std::uint64_t boxesOf_ = 0;
    bool reported_ = false;  // a mesh with too many bones is logged once
};

// Draws submesh i with material i; extra materials draw the last submesh again, and submeshes
// without a material are skipped.
void DrawWithMaterials(gfx::Device& device, const Mesh& mesh,
                       const std::vector<std::shared_ptr<Material>>& mats, const glm::mat4& objectToWorld);

}  // namespace engine
