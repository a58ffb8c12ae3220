#include "engine/ui/bind/bind_ui.h"

#include "engine/lua/bind.h"
#include "engine/lua/bind/bind_core.h"
#include "engine/lua/function.h"
#include "engine/render/material.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace engine::lua {

namespace {

// An outline is drawn through the text's own material, so a text that gets one is given a material of
// its own first: the shared default must never change under every other text.
float OutlineWidth(Text& t) {
    const auto& m = t.material();
    return m && m->IsKeywordEnabled("OUTLINE_ON") ? m->GetFloat("_OutlineWidth") : 0.0f;
}

void SetOutlineWidth(Text& t, float width) {
    auto m = t.materialForRendering();
    t.SetMaterial(m);
    m->SetFloat("_OutlineWidth", width);
    if (width > 0)
        m->EnableKeyword("OUTLINE_ON");
    else
        m->DisableKeyword("OUTLINE_ON");
}

}  // namespace

void RegisterEngineUi() {
    RegisterEngineCore();
    if (reflect::Registry::Global().Has<Graphic>()) return;

    Class<RectTransform, Component>("engine.RectTransform")
        .Property("anchorMin", &RectTransform::anchorMin, &RectTransform::SetAnchorMin)
        .Property("anchorMax", &RectTransform::anchorMax, &RectTransform::SetAnchorMax)
        .Property("pivot", &RectTransform::pivot, &RectTransform::SetPivot)
        .Property("anchoredPosition", &RectTransform::anchoredPosition, &RectTransform::SetAnchoredPosition)
        .Property("sizeDelta", &RectTransform::sizeDelta, &RectTransform::SetSizeDelta);

    Class<Canvas, Behaviour>("engine.Canvas")
        .Field("referenceResolution", &Canvas::referenceResolution)
        .Field("screenMatchMode", &Canvas::screenMatchMode)
        .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .Field("sortingOrder", &Canvas::sortingOrder);

    Class<EventSystem, Behaviour>("engine.EventSystem");

    Class<Graphic, Behaviour>("engine.Graphic")
        .Field("color", &Graphic::color, reflect::Hint::Color)
        .Property("raycastTarget", &Graphic::raycastTarget, &Graphic::SetRaycastTarget);

    Class<Text, Graphic>("engine.Text")
        .Property(
            "text", [](Text& t) { return t.text(); }, [](Text& t, std::string s) { t.SetText(std::move(s)); })
        .Field("fontSize", &Text::fontSize)
        .Field("alignment", &Text::alignment)
        .Field("horizontalOverflow", &Text::horizontalOverflow)
        .Field("lineSpacing", &Text::lineSpacing)
        .Property("outlineWidth", &OutlineWidth, &SetOutlineWidth);

    Class<Image, Graphic>("engine.Image")
        .Field("type", &Image::type)
        .Field("fillMethod", &Image::fillMethod)
        .Field("fillOrigin", &Image::fillOrigin)
        .Property("fillAmount", &Image::fillAmount, &Image::SetFillAmount);

    Class<RawImage, Graphic>("engine.RawImage");

    // Scripts listen to a press with button:AddListener(fn), which returns an id for RemoveListener.
    Class<Button, Behaviour>("engine.Button")
        .Field("interactable", &Button::interactable)
        .Field("targetGraphic", &Button::targetGraphic)
        .Method("AddListener",
                [](Button& b, std::function<void()> fn) { return b.onClick.AddListener(std::move(fn)); })
        .Method("RemoveListener", [](Button& b, int id) { b.onClick.RemoveListener(id); })
        .Method("RemoveAllListeners", [](Button& b) { b.onClick.RemoveAllListeners(); })
        .Method("Press", &Button::Press);
}

}  // namespace engine::lua
