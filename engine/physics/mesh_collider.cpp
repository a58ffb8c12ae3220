/*
 * Flattens a mesh's submeshes into one index list and offers it with the vertices as hull or
 * triangle geometry.
 */
#include "engine/physics/mesh_collider.h"

#include "engine/core/transform.h"

namespace engine {

void MeshCollider::SetSharedMesh(std::shared_ptr<Mesh> mesh) {
    mesh_ = std::move(mesh);
    triangles_.clear();
    if (mesh_)
        for (int s = 0; s < mesh_->subMeshCount(); ++s) {
            const auto& t = mesh_->GetTriangles(s);
            triangles_.insert(triangles_.end(), t.begin(), t.end());
        }
    Reshaped();
}

void MeshCollider::SetConvex(bool on) {
    if (on == convex_) return;
    convex_ = on;
    Reshaped();
}

Bounds MeshCollider::bounds() const {
    const Matrix4x4 m = transform()->localToWorldMatrix();
    // Column 3 of the matrix is the translation.
    if (!mesh_) return Bounds(Vector3(m[3]), Vector3(0));
    return mesh_->bounds().Transformed(m);
}

ColliderGeometry MeshCollider::geometry() const {
    ColliderGeometry g;
    // Kind stays None here, for which BuildLeaf makes no shape.
    if (!mesh_ || mesh_->vertices().empty()) return g;
    g.kind = convex_ ? ColliderGeometry::Kind::ConvexMesh : ColliderGeometry::Kind::TriangleMesh;
    g.points = mesh_->vertices();
    // This is a view of the member list, valid only until the next SetSharedMesh.
    g.triangles = triangles_;
    return g;
}

}  // namespace engine
