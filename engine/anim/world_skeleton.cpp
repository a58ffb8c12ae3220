/*
 * Draws the posed skeleton in the scene and gives its bounds for culling. Draw rebuilds the quads
 * in local units on each call and leaves the object's placement to the matrix. The bounds scale
 * the same corners separately, so both must change together.
 */
#include "engine/anim/world_skeleton.h"

#include "engine/core/transform.h"

namespace engine {

void WorldSkeleton::SetSkeleton(std::shared_ptr<SkeletonData> data) {
    player_.SetData(std::move(data));
    // It carries the old skeleton's name and texture; Draw makes another when needed.
    material_.reset();
}

void WorldSkeleton::Build() {
    vertices_.clear();
    indices_.clear();
    player_.AppendQuads(vertices_, indices_, colors::kWhite,
                        [&](const Vector2& p) { return Vector3(p * scale, 0); });
}

Bounds WorldSkeleton::bounds() const {
    // From the current pose, not the quads of the last draw: culling asks before the first one.
    const glm::mat4 m = transform()->localToWorldMatrix();
    Bounds local;
    bool any = false;
    player_.ForEachQuad([&](const Vector2* c, const Vector4&, const Color&) {
        for (int i = 0; i < 4; ++i) {
            const Vector3 p(c[i] * scale, 0);
            if (any) {
                local.Encapsulate(p);
            } else {
                local = Bounds(p, Vector3(0));
                any = true;
            }
        }
    });
    // With nothing visible the box is a point at the object's position, the matrix's last column.
    return any ? local.Transformed(m) : Bounds(Vector3(m[3]), Vector3(0));
}

void WorldSkeleton::Draw(gfx::Device& device) {
    Build();
    // Also covers having no skeleton, so data() is not null below.
    if (indices_.empty()) return;
    std::shared_ptr<Material> m = sharedMaterial();
    if (!m) {
        if (!material_) {
            material_ = std::make_shared<Material>("Unlit/Transparent");
            material_->SetName(player_.data()->Name() + " skeleton material");
            material_->SetMainTexture(player_.data()->texture());
        }
        m = material_;
    }
    device.DrawGeometry(vertices_, indices_, *m, transform()->localToWorldMatrix());
}

}  // namespace engine
