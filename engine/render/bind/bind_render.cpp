/*
 * Registers the camera, light, mesh filter and renderer classes, so that scripts and the scene
 * loader can reach their members by name. RegisterEngineRender is the entry point: it runs the
 * core registration, returns if the render classes are already known, and otherwise registers the
 * assets, the camera and light, and the renderers. Each class is one builder chain, in which Doc
 * and Params describe the entry just before them, so an entry has to move together with its lines.
 * The quoted names are what scripts use and may differ from the C++ member's name.
 */
#include "engine/render/bind/bind_render.h"

#include "engine/lua/bind.h"
#include "engine/lua/bind/bind_core.h"
#include "engine/lua/bind/rect_stack.h"
#include "engine/render/bind/bind_render_assets.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"

namespace engine::lua {

namespace {

void RegisterCamera() {
    NameRect<PixelRect>();
    Enum<CameraClearFlags>("engine.CameraClearFlags",
                           {{"SolidColor", CameraClearFlags::SolidColor},
                            {"Depth", CameraClearFlags::Depth},
                            {"Nothing", CameraClearFlags::Nothing}},
                           "What a camera clears before it draws: colour and depth, depth only, or nothing.");

    // ScreenPointToRay is registered twice to give one name two overloads. The second takes a
    // Vector2 and adds z = 0, so (100, 50) is passed on as (100, 50, 0), which loses nothing as z
    // is ignored. In cullingMask, the value 9 has bits 0 and 3 set and so draws layers 0 and 3.
    // The colour hint is needed because a colour is otherwise just a 4-vector.
    Class<Camera, Behaviour>("engine.Camera")
        .Doc(
            "Draws the scene as seen from its object, looking along its forward axis, into its target "
            "texture "
            "or the screen. Screen points are in pixels from the bottom-left corner.")
        .Field("fieldOfView", &Camera::fieldOfView)
        .Doc("Vertical field of view, in degrees.")
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Doc("The nearest distance drawn.")
        .Field("farClipPlane", &Camera::farClipPlane)
        .Doc("The farthest distance drawn.")
        .Field("depth", &Camera::depth)
        .Doc("Cameras draw in increasing depth order.")
        .Field("clearFlags", &Camera::clearFlags)
        .Doc("What is cleared before drawing.")
        .Field("backgroundColor", &Camera::backgroundColor, reflect::Hint::Color)
        .Doc("The colour cleared to.")
        .Field("cullingMask", &Camera::cullingMask)
        .Doc("Bit n set: objects on layer n are drawn.")
        .Field("rect", &Camera::rect)
        .Doc("The part of the target drawn into, in fractions of its size.")
        .Property("pixelRect", &Camera::pixelRect)
        .Doc("The part of the target drawn into, in pixels.")
        .Property("pixelWidth", &Camera::pixelWidth)
        .Doc("The width drawn into, in pixels.")
        .Property("pixelHeight", &Camera::pixelHeight)
        .Doc("The height drawn into, in pixels.")
        .Property("aspect", &Camera::aspect)
        .Doc("Width over height of what it draws into.")
        .Property("targetTexture", &Camera::targetTexture)
        .Doc("The render texture it draws into, or nil for the screen.")
        .StaticProperty("main", &Camera::main)
        .Doc("The first active, enabled camera whose object is tagged \"MainCamera\", or nil.")
        .StaticProperty("allCameras", [] { return Camera::allCameras(); })
        .Doc("Every active, enabled camera, in the order they draw.")
        .Method("ScreenPointToRay", &Camera::ScreenPointToRay)
        .Params({"position"})
        .Doc(
            "The ray from the near plane through a screen point (x, y in pixels; z is ignored): what a tap "
            "at that point picks.")
        .Method("ScreenPointToRay", [](Camera& c, Vector2 p) { return c.ScreenPointToRay(Vector3(p, 0)); })
        .Params({"position"})
        .Method("WorldToScreenPoint", &Camera::WorldToScreenPoint)
        .Params({"position"})
        .Doc("Where a world point appears: x, y in pixels and z its distance in front of the camera.");

    Class<Light, Behaviour>("engine.Light")
        .Doc("The scene's directional light, shining along its object's forward axis.")
        .Field("color", &Light::color, reflect::Hint::Color)
        .Doc("The colour of the light.")
        .Field("intensity", &Light::intensity)
        .Doc("A factor on the colour.");
}

// Renderer is registered ahead of the two classes that name it as their base; keep that order,
// since a TypeInfo points to its base's.
void RegisterRenderers() {
    Class<MeshFilter, Component>("engine.MeshFilter")
        .Doc("Holds the mesh that the object's MeshRenderer draws.")
        .Field("mesh", &MeshFilter::sharedMesh)
        .Doc("The mesh asset, shared with every object that uses it.");

    // The names cross over here: the script's materials is the C++ sharedMaterials, while the C++
    // materials() is published as ownMaterials. Reading material or ownMaterials is not a plain
    // read, as it can create the renderer's own copies; code that only inspects should use
    // sharedMaterial or materials.
    Class<Renderer, Behaviour>("engine.Renderer")
        .Doc("Draws its object with one material per submesh.")
        .Property("materials", &Renderer::sharedMaterials, &Renderer::SetSharedMaterials)
        .Doc("The material assets as assigned, one per submesh, shared with every renderer using them.")
        .Property("sharedMaterial", &Renderer::sharedMaterial)
        .Doc("The first of them, or nil.")
        .Property("material", [](Renderer& r) { return r.material(); })
        .Doc(
            "The first material as this renderer's own copy, made on first use: changing it changes this "
            "object only.")
        .Property("ownMaterials", [](Renderer& r) { return r.materials(); })
        .Doc("Every material as this renderer's own copy, as material does for the first.")
        .Property("bounds", &Renderer::bounds)
        .Doc("World-space box around what the renderer draws.")
        .Property("isVisible", &Renderer::isVisible)
        .Doc("Whether it takes part in drawing: enabled and its object active.");

    // Adds no members of its own: lookups by name go on to Renderer, its base.
    Class<MeshRenderer, Renderer>("engine.MeshRenderer").Doc("Draws the mesh of the object's MeshFilter.");

    // Its mesh is a field of its own, so it needs no MeshFilter. A mesh with 30 bind poses calls
    // for 30 entries in bones.
    Class<SkinnedMeshRenderer, Renderer>("engine.SkinnedMeshRenderer")
        .Doc("Draws its own mesh deformed by a list of bone transforms.")
        .Field("sharedMesh", &SkinnedMeshRenderer::sharedMesh)
        .Doc("The mesh asset.")
        .Field("bones", &SkinnedMeshRenderer::bones)
        .Doc("One transform per bind pose of the mesh.")
        .Field("rootBone", &SkinnedMeshRenderer::rootBone)
        .Doc("The transform the bounds follow.");
}

}  // namespace

void RegisterEngineRender() {
    RegisterEngineCore();
    // Camera stands for the whole group: a second call finds it and stops here, so nothing is
    // registered twice. The check works only while RegisterCamera registers Camera.
    if (reflect::Registry::Global().Has<Camera>()) return;
    RegisterRenderAssets();
    RegisterCamera();
    RegisterRenderers();
}

}  // namespace engine::lua
