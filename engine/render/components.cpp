#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/render/device.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_registry.h"

namespace engine {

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
    own_.assign(materials_.size(), true);
}

std::shared_ptr<Material> Renderer::material() {
    const auto& m = materials();
    return m.empty() ? nullptr : m[0];
}

void Renderer::SetMaterial(std::shared_ptr<Material> m) {
    SetSharedMaterial(std::move(m));
    if (!own_.empty()) own_[0] = true;
}

void DrawWithMaterials(gfx::Device& device, const Mesh& mesh,
                       const std::vector<std::shared_ptr<Material>>& mats, const glm::mat4& objectToWorld) {
    const int subs = mesh.subMeshCount();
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
    if (!filter || !filter->sharedMesh) return Bounds(glm::vec3(m[3]), glm::vec3(0));
    return filter->sharedMesh->bounds().Transformed(m);
}

void MeshRenderer::Draw(gfx::Device& device) {
    const auto* filter = gameObject()->GetComponent<MeshFilter>();
    if (!filter || !filter->sharedMesh) return;
    DrawWithMaterials(device, *filter->sharedMesh, sharedMaterials(), transform()->localToWorldMatrix());
}

// ---- SkinnedMeshRenderer

bool SkinnedMeshRenderer::Skin() {
    const Mesh& src = *sharedMesh;
    const auto& weights = src.boneWeights();
    const auto& binds = src.bindposes();
    if (bones.empty() || weights.empty() || binds.size() != bones.size()) return false;
    std::vector<glm::mat4> palette(bones.size());
    for (std::size_t b = 0; b < bones.size(); ++b) {
        Transform* t = bones[b].Get();
        // A bone that is gone keeps its part of the mesh where the object is.
        palette[b] = (t ? t->localToWorldMatrix() : transform()->localToWorldMatrix()) * binds[b];
    }
    if (!skinned_) skinned_ = std::make_shared<Mesh>(src.Name() + " (Skinned)");
    const auto& v = src.vertices();
    const auto& n = src.normals();
    std::vector<glm::vec3> pos(v.size()), nrm(n.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        glm::mat4 m(0);
        float total = 0;
        for (int k = 0; k < 4; ++k) {
            const int bone = weights[i].bone[k];
            const float w = weights[i].weight[k];
            if (w <= 0 || bone < 0 || bone >= static_cast<int>(palette.size())) continue;
            m += palette[static_cast<std::size_t>(bone)] * w;
            total += w;
        }
        if (total <= 0)
            m = transform()->localToWorldMatrix();
        else
            m /= total;
        pos[i] = glm::vec3(m * glm::vec4(v[i], 1));
        if (i < n.size()) nrm[i] = glm::normalize(glm::mat3(m) * n[i]);
    }
    skinned_->SetVertices(std::move(pos));
    skinned_->SetNormals(std::move(nrm));
    if (skinned_->uv().size() != src.uv().size()) skinned_->SetUV(src.uv());
    if (skinned_->subMeshCount() != src.subMeshCount()) skinned_->SetSubMeshCount(src.subMeshCount());
    for (int s = 0; s < src.subMeshCount(); ++s)
        if (skinned_->GetTriangles(s).size() != src.GetTriangles(s).size())
            skinned_->SetTriangles(src.GetTriangles(s), s);
    return true;
}

Bounds SkinnedMeshRenderer::bounds() const {
    if (skinned_ && !bones.empty()) return skinned_->bounds();
    const Transform* t = rootBone ? rootBone.Get() : transform();
    if (!sharedMesh) return Bounds(t->position(), glm::vec3(0));
    return sharedMesh->bounds().Transformed(t->localToWorldMatrix());
}

void SkinnedMeshRenderer::Draw(gfx::Device& device) {
    if (!sharedMesh) return;
    if (Skin())
        DrawWithMaterials(device, *skinned_, sharedMaterials(), glm::mat4(1));
    else
        DrawWithMaterials(device, *sharedMesh, sharedMaterials(), transform()->localToWorldMatrix());
}

}  // namespace engine
