/*
 * Measures shared mesh bounds, so the pose an animation currently gives the object does not enter
 * the result. The object's own mesh filter decides alone, even without a mesh; skinned renderers
 * are consulted only when it is absent.
 */
#include "shell/level/level_measure.h"

#include "engine/core/game_object.h"
#include "engine/render/mesh_renderer.h"

engine::Vector3 MeasureBoundSize(const engine::GameObject& go) {
    if (const auto* filter = go.GetComponent<engine::MeshFilter>())
        return filter->sharedMesh ? filter->sharedMesh->bounds().size() : engine::Vector3(0);
    return SkinnedBoundSize(go);
}

engine::Vector3 SkinnedBoundSize(const engine::GameObject& go) {
    engine::Vector3 size(0);
    for (const auto* skinned : go.GetComponentsInChildren<engine::SkinnedMeshRenderer>())
        if (skinned->sharedMesh) size = glm::max(size, skinned->sharedMesh->bounds().size());
    return size;
}
