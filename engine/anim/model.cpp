/*
 * Builds live objects from a model's tables of nodes, meshes and materials, and looks up node
 * paths and clips by name. MakeMaterials has to run before Instantiate, or the material table is
 * empty and every submesh gets the default. Instantiate only reads the model, so it can be called
 * again; the objects of all calls share its meshes and materials.
 */
#include "engine/anim/model.h"

#include "engine/core/game_object.h"
#include "engine/render/mesh_renderer.h"

namespace engine {

std::string Model::PathOf(int node) const {
    std::string path;
    // Climbs to the top, putting each name in front: "Spine", then "Hips/Spine". A negative node
    // gives an empty path.
    for (int n = node; n >= 0; n = nodes[static_cast<std::size_t>(n)].parent)
        path = path.empty() ? nodes[static_cast<std::size_t>(n)].name
                            : nodes[static_cast<std::size_t>(n)].name + "/" + path;
    return path;
}

std::shared_ptr<AnimationClip> Model::FindClip(std::string_view name) const {
    for (auto& c : clips)
        if (c->Name() == name) return c;
    return nullptr;
}

void Model::MakeMaterials() {
    // A second call replaces the materials; index i stays that of the file's colour i, which
    // ModelMesh::materials relies on.
    materials.clear();
    for (std::size_t i = 0; i < materialColors.size(); ++i) {
        auto m = std::make_shared<Material>("Standard");
        m->SetName(Name() + " material " + std::to_string(i));
        m->SetColor(materialColors[i]);
        materials.push_back(std::move(m));
    }
}

std::vector<GameObject*> Model::Instantiate(Transform* parent) const {
    std::vector<GameObject*> made(nodes.size());
    std::vector<GameObject*> tops;
    // Made at the first submesh that needs it, then shared by the rest of this call.
    std::shared_ptr<Material> fallback;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const ModelNode& n = nodes[i];
        auto* go = GameObject::Create(n.name, parent ? parent->gameObject()->scene() : nullptr);
        // Relies on parents coming before their children in `nodes`: the parent's object is
        // already in `made`.
        Transform* up = n.parent >= 0 ? made[static_cast<std::size_t>(n.parent)]->transform() : parent;
        if (up) go->transform()->SetParent(up, false);
        go->transform()->SetLocalPosition(n.position);
        go->transform()->SetLocalRotation(n.rotation);
        go->transform()->SetLocalScale(n.scale);
        made[i] = go;
        if (n.parent < 0) tops.push_back(go);
    }
    // A second pass, because a skin's joints may be nodes that come after the node holding the
    // mesh.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].mesh < 0) continue;
        const ModelMesh& mm = meshes[static_cast<std::size_t>(nodes[i].mesh)];
        std::vector<std::shared_ptr<Material>> mats;
        for (int m : mm.materials) {
            if (m >= 0 && static_cast<std::size_t>(m) < materials.size()) {
                mats.push_back(materials[static_cast<std::size_t>(m)]);
            } else {
                if (!fallback) fallback = std::make_shared<Material>("Standard");
                mats.push_back(fallback);
            }
        }
        GameObject* go = made[i];
        if (!mm.joints.empty()) {
            auto* r = go->AddComponent<SkinnedMeshRenderer>();
            r->sharedMesh = mm.mesh;
            // The order of the joints is kept, since each one matches the bind pose at the same
            // index.
            for (int j : mm.joints) r->bones.emplace_back(made[static_cast<std::size_t>(j)]->transform());
            r->rootBone = Ref<Transform>(go->transform());
            r->SetSharedMaterials(std::move(mats));
        } else {
            go->AddComponent<MeshFilter>()->sharedMesh = mm.mesh;
            go->AddComponent<MeshRenderer>()->SetSharedMaterials(std::move(mats));
        }
    }
    return tops;
}

}  // namespace engine
