// MeshCollider: a collider shaped by a mesh asset. Convex, it is the convex hull of the mesh's vertices
// and may belong to a rigid body; not convex, it is the mesh's triangles and only static (on a rigid body
// it collides as its convex hull, with a warning). The mesh is read when it is assigned: later edits of
// the same mesh are not followed until it is assigned again.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/physics/collider.h"
#include "engine/render/mesh.h"

namespace engine {

class MeshCollider final : public Collider {
public:
    const std::shared_ptr<Mesh>& sharedMesh() const { return mesh_; }
    void SetSharedMesh(std::shared_ptr<Mesh> mesh);
    bool convex() const { return convex_; }
    void SetConvex(bool on);

    // A mesh collider without a mesh has empty bounds at its object's position.
    Bounds bounds() const override;
    ColliderGeometry geometry() const override;

private:
    std::shared_ptr<Mesh> mesh_;
    std::vector<std::uint32_t> triangles_;  // every submesh's, in order
    bool convex_ = false;
};

}  // namespace engine
