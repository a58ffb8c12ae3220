#include "engine/ui/bind/bind_ui.h"

#include "engine/lua/bind.h"
#include "engine/lua/bind/bind_core.h"
#include "engine/lua/function.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/text.h"

namespace engine::lua {

void RegisterEngineUi() {
    RegisterEngineCore();
    if (reflect::Registry::Global().Has<Graphic>()) return;

    Class<Graphic, Behaviour>("engine.Graphic")
        .Field("color", &Graphic::color, reflect::Hint::Color)
        .Field("raycastTarget", &Graphic::raycastTarget);

    Class<Text, Graphic>("engine.Text")
        .Property(
            "text", [](Text& t) { return t.text(); }, [](Text& t, std::string s) { t.SetText(std::move(s)); })
        .Field("fontSize", &Text::fontSize);

    Class<Image, Graphic>("engine.Image").Property("fillAmount", &Image::fillAmount, &Image::SetFillAmount);

    Class<RawImage, Graphic>("engine.RawImage");

    // Scripts listen to a press with button:AddListener(fn), which returns an id for RemoveListener.
    Class<Button, Behaviour>("engine.Button")
        .Field("interactable", &Button::interactable)
        .Method("AddListener",
                [](Button& b, std::function<void()> fn) { return b.onClick.AddListener(std::move(fn)); })
        .Method("RemoveListener", [](Button& b, int id) { b.onClick.RemoveListener(id); })
        .Method("RemoveAllListeners", [](Button& b) { b.onClick.RemoveAllListeners(); })
        .Method("Press", &Button::Press);
}

}  // namespace engine::lua
