#include "engine/render/bind/bind_render.h"

#include "engine/lua/bind.h"
#include "engine/lua/bind/bind_core.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"

namespace engine::lua {

void RegisterEngineRender() {
    RegisterEngineCore();
    if (reflect::Registry::Global().Has<Camera>()) return;

    Class<Camera, Behaviour>("engine.Camera")
        .Doc("Draws the scene as seen from its object into its target texture or the screen.")
        .Field("fieldOfView", &Camera::fieldOfView)
        .Doc("Vertical field of view, in degrees.")
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("depth", &Camera::depth)
        .Doc("Cameras draw in increasing depth order.")
        .Field("clearFlags", &Camera::clearFlags)
        .Field("backgroundColor", &Camera::backgroundColor, reflect::Hint::Color)
        .Field("cullingMask", &Camera::cullingMask)
        .Doc("Bit n set: objects on layer n are drawn.")
        .Static("main", &Camera::main)
        .Doc("The first enabled camera, or nil.");

    Class<Light, Behaviour>("engine.Light")
        .Doc("The scene's directional light, shining along its object's forward axis.")
        .Field("color", &Light::color, reflect::Hint::Color)
        .Field("intensity", &Light::intensity);

    Class<MeshFilter, Component>("engine.MeshFilter")
        .Doc("Holds the mesh that the object's MeshRenderer draws.")
        .Field("mesh", &MeshFilter::sharedMesh)
        .Doc("The mesh asset, shared with every object that uses it.");

    Class<Renderer, Behaviour>("engine.Renderer")
        .Doc("Draws its object with one material per submesh.")
        .Property("materials", &Renderer::sharedMaterials, &Renderer::SetSharedMaterials)
        .Doc("The material assets as assigned, one per submesh, shared with every renderer using them.")
        .Property("bounds", &Renderer::bounds)
        .Doc("World-space box around what the renderer draws.")
        .Property("isVisible", &Renderer::isVisible);

    Class<MeshRenderer, Renderer>("engine.MeshRenderer").Doc("Draws the mesh of the object's MeshFilter.");

    Class<SkinnedMeshRenderer, Renderer>("engine.SkinnedMeshRenderer")
        .Doc("Draws its own mesh deformed by a list of bone transforms.")
        .Field("sharedMesh", &SkinnedMeshRenderer::sharedMesh)
        .Field("bones", &SkinnedMeshRenderer::bones)
        .Doc("One transform per bind pose of the mesh.")
        .Field("rootBone", &SkinnedMeshRenderer::rootBone);
}

}  // namespace engine::lua
