#include "engine/render/bind/bind_render.h"

#include "engine/lua/bind.h"
#include "engine/lua/bind/bind_core.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"

namespace engine::lua {

void RegisterEngineRender() {
    RegisterEngineCore();
    if (reflect::Registry::Global().Has<Camera>()) return;

    Class<Camera, Behaviour>("engine.Camera")
        .Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("depth", &Camera::depth)
        .Field("clearFlags", &Camera::clearFlags)
        .Field("backgroundColor", &Camera::backgroundColor, reflect::Hint::Color)
        .Field("cullingMask", &Camera::cullingMask)
        .Static("main", &Camera::main);

    Class<Light, Behaviour>("engine.Light")
        .Field("color", &Light::color, reflect::Hint::Color)
        .Field("intensity", &Light::intensity);
}

}  // namespace engine::lua
