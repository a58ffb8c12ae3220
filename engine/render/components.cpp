/*
 * Holds the live lists of cameras, renderers and lights, the ownership rules for a renderer's
 * materials, and the drawing of plain and skinned meshes. Components join their list when attached
 * and leave it when destroyed. In Renderer, materials_ and own_ keep equal length, and a true flag
 * means that the entry is handed out without being copied. Both mesh renderers draw through
 * DrawWithMaterials; the skinned one first turns its bones into palette_ and lends that to the
 * device for the length of its draw.
 */
#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/render/device.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_registry.h"

namespace engine {

// A static inside a function is built on first use, so the lists do not depend on the order in
// which globals are initialised.
LiveList<Camera>& LiveCameras() {
    static LiveList<Camera> l;
    return l;
}
LiveList<Renderer>& LiveRenderers() {
    static LiveList<Renderer> l;
    return l;
}
LiveList<Light>& LiveLights() {
    static LiveList<Light> l;
    return l;
}

// ---- Light

Light::~Light() {
    LiveLights().Remove(this);
}
void Light::OnAttached() {
    LiveLights().Add(this);
}

// With several active lights, the earliest in the live list wins.
Light* Light::Main() {
    for (Light* l : LiveLights().items())
        if (l->isActiveAndEnabled() && !l->IsMarkedForDestroy()) return l;
    return nullptr;
}

// ---- Renderer

Renderer::~Renderer() {
    LiveRenderers().Remove(this);
}
void Renderer::OnAttached() {
    LiveRenderers().Add(this);
}

void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> list) {
    materials_ = std::move(list);
    // Clearing the flags makes the next materials() call copy these entries before handing them
    // out.
    own_.assign(materials_.size(), false);
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> m) {
    if (materials_.empty()) {
        materials_.push_back(std::move(m));
        own_.push_back(false);
    } else {
        materials_[0] = std::move(m);
        own_[0] = false;
    }
}

// Replaces each entry not yet owned with a renamed copy, in place, so changes through the result
// stay with this renderer. Repeated calls copy nothing new, and null slots stay null. A material
// that fills two slots becomes two separate copies.
const std::vector<std::shared_ptr<Material>>& Renderer::materials() {
    for (std::size_t i = 0; i < materials_.size(); ++i) {
        if (own_[i] || !materials_[i]) continue;
        auto copy = std::make_shared<Material>(*materials_[i]);
        copy->SetName(materials_[i]->Name() + " (Instance)");
        materials_[i] = std::move(copy);
        own_[i] = true;
    }
    return materials_;
}

void Renderer::SetMaterials(std::vector<std::shared_ptr<Material>> list) {
    materials_ = std::move(list);
    // The given materials count as owned, so materials() returns these same objects; giving one to
    // two renderers leaves them sharing it.
    own_.assign(materials_.size(), true);
}

std::shared_ptr<Material> Renderer::material() {
    const auto& m = materials();
    return m.empty() ? nullptr : m[0];
}

void Renderer::SetMaterial(std::shared_ptr<Material> m) {
    SetSharedMaterial(std::move(m));
    // SetSharedMaterial has just cleared the flag of slot 0, so it is set again afterwards.
    if (!own_.empty()) own_[0] = true;
}

void DrawWithMaterials(gfx::Device& device, const Mesh& mesh,
                       const std::vector<std::shared_ptr<Material>>& mats, const glm::mat4& objectToWorld) {
    const int subs = mesh.subMeshCount();
    // Covers the longer of the two lists. With 2 submeshes and 3 materials, submesh 1 is drawn
    // with material 1 and again with material 2; a submesh without a material is skipped.
    const int n = std::max<int>(subs, static_cast<int>(mats.size()));
    for (int i = 0; i < n; ++i) {
        if (i >= static_cast<int>(mats.size()) || !mats[static_cast<std::size_t>(i)]) continue;
        device.DrawMesh(mesh, std::min(i, subs - 1), *mats[static_cast<std::size_t>(i)], objectToWorld);
    }
}

// ---- MeshRenderer

Bounds MeshRenderer::bounds() const {
    const auto* filter = gameObject()->GetComponent<MeshFilter>();
    const glm::mat4 m = transform()->localToWorldMatrix();
    // Column 3 of the matrix is the object's position, so without a mesh the box is a point there.
    if (!filter || !filter->sharedMesh) return Bounds(glm::vec3(m[3]), glm::vec3(0));
    return filter->sharedMesh->bounds().Transformed(m);
}

void MeshRenderer::Draw(gfx::Device& device) {
    const auto* filter = gameObject()->GetComponent<MeshFilter>();
    if (!filter || !filter->sharedMesh) return;
    DrawWithMaterials(device, *filter->sharedMesh, sharedMaterials(), transform()->localToWorldMatrix());
}

// ---- SkinnedMeshRenderer

bool SkinnedMeshRenderer::CanBend() const {
    // Reads sharedMesh unchecked, so callers test it for null first. Bone weights index bones and
    // bind poses alike, hence the equal counts.
    const Mesh& src = *sharedMesh;
    return !bones.empty() && !src.boneWeights().empty() && src.bindposes().size() == bones.size() &&
           bones.size() <= static_cast<std::size_t>(gfx::kMaxSkinJoints);
}

bool SkinnedMeshRenderer::Pose() {
    const Mesh& src = *sharedMesh;
    if (!CanBend()) {
        if (!reported_ && bones.size() > static_cast<std::size_t>(gfx::kMaxSkinJoints))
            log::Warning("skinned mesh \"" + src.Name() + "\" has " + std::to_string(bones.size()) +
                         " bones, more than " + std::to_string(gfx::kMaxSkinJoints) + "; drawn unbent");
        // Once set, the flag stays set, so the warning appears once per renderer and not every
        // frame.
        reported_ = reported_ || bones.size() > static_cast<std::size_t>(gfx::kMaxSkinJoints);
        return false;
    }
    // The shader takes each vertex to this object's space; the draw then applies this object's matrix, so
    // a bone's world pose is brought back into that space here.
    const glm::mat4 toObject = glm::inverse(transform()->localToWorldMatrix());
    const auto& binds = src.bindposes();
    palette_.resize(bones.size());
    for (std::size_t b = 0; b < bones.size(); ++b) {
        Transform* t = bones[b].Get();
        // A bone that is gone keeps its part of the mesh where the object is.
        palette_[b] = t ? toObject * t->localToWorldMatrix() * binds[b] : glm::mat4(1);
    }
    return true;
}

Bounds SkinnedMeshRenderer::bounds() const {
    const Transform* t = rootBone ? rootBone.Get() : transform();
    if (!sharedMesh) return Bounds(t->position(), glm::vec3(0));
    const Mesh& src = *sharedMesh;
    if (!CanBend()) return src.bounds().Transformed(t->localToWorldMatrix());
    // The boxes are in mesh space, one per bone, so moving bones does not outdate them; a
    // different mesh or a new version of it does. Both are compared because two meshes may have
    // the same version number.
    if (boxesMesh_ != src.InstanceId() || boxesOf_ != src.version()) {
        const auto& v = src.vertices();
        const auto& w = src.boneWeights();
        boneBoxes_.assign(bones.size(), Bounds());
        boneUsed_.assign(bones.size(), false);
        for (std::size_t i = 0; i < v.size() && i < w.size(); ++i)
            for (int k = 0; k < 4; ++k) {
                const int b = w[i].bone[k];
                // A slot without weight does not move the vertex, so it must not widen that bone's
                // box.
                if (w[i].weight[k] <= 0 || b < 0 || b >= static_cast<int>(bones.size())) continue;
                auto bi = static_cast<std::size_t>(b);
                if (boneUsed_[bi]) {
                    boneBoxes_[bi].Encapsulate(v[i]);
                } else {
                    // The first vertex starts the box; growing a default one would also take in
                    // the origin.
                    boneBoxes_[bi] = Bounds(v[i], glm::vec3(0));
                    boneUsed_[bi] = true;
                }
            }
        boxesMesh_ = src.InstanceId();
        boxesOf_ = src.version();
    }
    const glm::mat4 objectToWorld = transform()->localToWorldMatrix();
    Bounds out;
    bool any = false;
    for (std::size_t b = 0; b < bones.size(); ++b) {
        if (!boneUsed_[b]) continue;
        const Transform* bone = bones[b].Get();
        // This agrees with Pose, where the object's matrix cancels out for a live bone and a
        // missing bone gets the identity. A vertex is a weighted mean of its places under its
        // bones, so it lies within the joined boxes.
        const glm::mat4 m = bone ? bone->localToWorldMatrix() * src.bindposes()[b] : objectToWorld;
        const Bounds box = boneBoxes_[b].Transformed(m);
        if (any) {
            out.Encapsulate(box);
        } else {
            out = box;
            any = true;
        }
    }
    // With no weighted vertex there is nothing to join, and the shader leaves such vertices
    // unbent, so the mesh's own box fits.
    return any ? out : src.bounds().Transformed(objectToWorld);
}

void SkinnedMeshRenderer::Draw(gfx::Device& device) {
    if (!sharedMesh) return;
    const bool skinned = Pose();
    if (skinned) device.SetSkin(palette_);
    DrawWithMaterials(device, *sharedMesh, sharedMaterials(), transform()->localToWorldMatrix());
    // Clears the joints so that later draws on this device are not bent by them.
    if (skinned) device.SetSkin({});
}

}  // namespace engine
