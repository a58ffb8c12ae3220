#include "shell/ui/bind/bind_ui.h"

#include <stdexcept>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/lua/bind.h"
#include "engine/render/bind/bind_render.h"
#include "engine/ui/bind/bind_ui.h"
#include "shell/ui/d3_anchors.h"
#include "shell/ui/fixed_camera_to_width.h"
#include "shell/ui/safe_area.h"
#include "shell/ui/show_3d_image.h"
#include "shell/ui/text_outline.h"
#include "shell/ui/ui_view.h"

// A view's named object is a plain record: scripts get a table {name = ..., obj = ...}, scene files give
// an object of the same two fields.
template <>
struct engine::reflect::IsRecord<UIWeight> : std::true_type {};

namespace {

engine::Transform* AnchorTransform(engine::Object* anchor) {
    if (!anchor) return nullptr;
    if (auto* t = dynamic_cast<engine::Transform*>(anchor)) return t;
    if (auto* go = dynamic_cast<engine::GameObject*>(anchor)) return go->transform();
    throw std::invalid_argument("Show3DImage.genPos takes a scene object or its transform, not " +
                                anchor->Name());
}

}  // namespace

void RegisterShellUi() {
    engine::lua::RegisterEngineUi();      // the raw image and the rectangles
    engine::lua::RegisterEngineRender();  // the camera
    if (engine::reflect::Registry::Global().Has<Show3DImage>()) return;

    engine::lua::Class<Show3DImage, engine::Behaviour>("Show3DImage")
        .Field("modelPath", &Show3DImage::modelPath)
        // A scene names the anchor by its object; the preview keeps the object's transform.
        .Property(
            "genPos", [](Show3DImage& s) -> engine::Object* { return s.genPos.Get(); },
            [](Show3DImage& s, engine::Object* anchor) { s.genPos = AnchorTransform(anchor); })
        .Field("rawImage", &Show3DImage::rawImage)
        .Field("camera", &Show3DImage::camera)
        .Method("ShowModel", &Show3DImage::ShowModel);

    engine::lua::Class<D3Anchors, engine::Behaviour>("D3Anchors").Method("Anchors", &D3Anchors::Anchors);

    // Scene files set the anchor list by naming the anchored objects or their components.
    engine::lua::Class<FixedCameraToWidth, engine::Behaviour>("FixedCameraToWidth")
        .Field("bgWidth", &FixedCameraToWidth::bgWidth)
        .Field("bgHeight", &FixedCameraToWidth::bgHeight)
        .Field("D3Anchors", &FixedCameraToWidth::D3Anchors);

    // Their fields are their own: they take what they need from their object when they start.
    engine::lua::Class<SafeArea, engine::Behaviour>("SafeArea");
    engine::lua::Class<TextOutline, engine::Behaviour>("TextOutline");

    // Set in the scene and read by the scripts; the shell does not use them.
    engine::reflect::Registry::Global()
        .Record<UIWeight>("UIWeight")
        .Doc("A named object of a view: UIWeight() makes {name = \"\", obj = nil}.")
        .Field("name", &UIWeight::name)
        .Field("obj", &UIWeight::obj);
    engine::lua::Class<UIView, engine::Behaviour>("UIView")
        .Doc("A passive description of a user-interface view, filled in the scene for the scripts.")
        .Field("path", &UIView::path)
        .Field("isPanel", &UIView::isPanel)
        .Field("weightAry", &UIView::weightAry)
        .Doc("The view's named objects, as records {name, obj}.");
}
