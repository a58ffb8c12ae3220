// MeshFilter holds the mesh of an object; MeshRenderer draws it with the renderer's materials;
// SkinnedMeshRenderer draws its own mesh deformed by a list of bone transforms.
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
    std::shared_ptr<Mesh> sharedMesh;
    // One transform per bind pose of the mesh. Without bones (or with a mesh that has no bone
    // weights) the mesh is drawn rigidly with this object's transform.
    std::vector<Ref<Transform>> bones;
    Ref<Transform> rootBone;

    Bounds bounds() const override;
    void Draw(gfx::Device& device) override;

private:
    bool Skin();
    std::shared_ptr<Mesh> skinned_;  // the deformed copy drawn this frame
};

// Draws submesh i with material i; extra materials draw the last submesh again, and submeshes
// without a material are skipped.
void DrawWithMaterials(gfx::Device& device, const Mesh& mesh,
                       const std::vector<std::shared_ptr<Material>>& mats, const glm::mat4& objectToWorld);

}  // namespace engine
