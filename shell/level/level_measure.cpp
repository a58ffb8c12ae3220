#include "shell/level/level_measure.h"

#include "engine/core/game_object.h"
#include "engine/render/mesh_renderer.h"

engine::Vector3 MeasureBoundSize(const engine::GameObject& go) {
    if (const auto* filter = go.GetComponent<engine::MeshFilter>())
        return filter->sharedMesh ? filter->sharedMesh->bounds().size() : engine::Vector3(0);
    return SkinnedBoundSize(go);
}

engine::Vector3 SkinnedBoundSize(const engine::GameObject& go) {
    // Becomes: for every SkinnedMeshRenderer in go and its children with a shared mesh, each
    // component = max(itself, that mesh's bounds size component), starting from zero.
    (void)go;
    return engine::Vector3(0);
}
