/*
 * Binds the user-interface types to Lua, with the documentation text scripts see. RegisterEngineUi
 * first brings in the core and rendering types, then runs four steps in order, so enums and base
 * classes are bound before the classes that use them. In a class's chain the first Doc describes
 * the class and each later one the member it follows. Field exposes a data member directly, while
 * Property goes through a getter and, where one is given, a setter; without a setter a script can
 * just read the value. Small lambdas adapt members whose C++ form does not suit a script.
 */
#include "engine/ui/bind/bind_ui.h"

#include <stdexcept>

#include "engine/lua/bind.h"
#include "engine/lua/bind/bind_core.h"
#include "engine/lua/bind/rect_stack.h"
#include "engine/lua/function.h"
#include "engine/render/bind/bind_render.h"
#include "engine/render/material.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/sprite.h"
#include "engine/ui/text.h"

namespace engine::lua {

namespace {

// An outline is drawn through the text's own material, so a text that gets one is given a material of
// its own first: the shared default must never change under every other text.
float OutlineWidth(Text& t) {
    // The keyword decides, not the number: a material that still holds a width of 0.2 but has
    // OUTLINE_ON switched off reads as 0. A text without a material of its own reads as 0 too.
    const auto& m = t.material();
    return m && m->IsKeywordEnabled("OUTLINE_ON") ? m->GetFloat("_OutlineWidth") : 0.0f;
}

void SetOutlineWidth(Text& t, float width) {
    auto m = t.materialForRendering();
    t.SetMaterial(m);
    m->SetFloat("_OutlineWidth", width);
    // The width is stored whatever its sign, but the keyword goes on just for a positive one.
    // After setting -1 the material holds -1, yet OutlineWidth returns 0 because the keyword is
    // off.
    if (width > 0)
        m->EnableKeyword("OUTLINE_ON");
    else
        m->DisableKeyword("OUTLINE_ON");
}

// A script holds a sprite by weak handle; handing it back to an image takes a share of it again.
std::shared_ptr<Sprite> ShareOf(Sprite* s) {
    // shared_from_this joins the ownership that already exists, where building a new shared_ptr
    // from the raw pointer would delete the sprite twice. The sprite must therefore already be
    // held by a shared_ptr. Null gives an empty share, which is how a script's nil clears an
    // image.
    return s ? std::static_pointer_cast<Sprite>(s->shared_from_this()) : nullptr;
}

// These tables are written by hand: a value added to one of the C++ enums has no name in scripts
// until it gets a pair here. The strings are what scripts use, so renaming one breaks them.
void RegisterEnums() {
    Enum<TextAnchor>("engine.TextAnchor",
                     {{"UpperLeft", TextAnchor::UpperLeft},
                      {"UpperCenter", TextAnchor::UpperCenter},
                      {"UpperRight", TextAnchor::UpperRight},
                      {"MiddleLeft", TextAnchor::MiddleLeft},
                      {"MiddleCenter", TextAnchor::MiddleCenter},
                      {"MiddleRight", TextAnchor::MiddleRight},
                      {"LowerLeft", TextAnchor::LowerLeft},
                      {"LowerCenter", TextAnchor::LowerCenter},
                      {"LowerRight", TextAnchor::LowerRight}},
                     "Where a text sits in its rectangle.");
    Enum<HorizontalWrapMode>("engine.HorizontalWrapMode",
                             {{"Wrap", HorizontalWrapMode::Wrap}, {"Overflow", HorizontalWrapMode::Overflow}},
                             "Whether a text breaks its lines at its rectangle's width or runs past it.");
    Enum<Image::Type>("engine.ImageType", {{"Simple", Image::Type::Simple}, {"Filled", Image::Type::Filled}},
                      "How an image shows its sprite: whole, or cut at its fill amount.");
    Enum<Image::FillMethod>(
        "engine.FillMethod",
        {{"Horizontal", Image::FillMethod::Horizontal}, {"Vertical", Image::FillMethod::Vertical}},
        "The direction a filled image is cut along.");
    // matchWidthOrHeight matters just for the first mode; CanvasScale ignores it for Expand and
    // Shrink.
    Enum<ScreenMatchMode>("engine.ScreenMatchMode",
                          {{"MatchWidthOrHeight", ScreenMatchMode::MatchWidthOrHeight},
                           {"Expand", ScreenMatchMode::Expand},
                           {"Shrink", ScreenMatchMode::Shrink}},
                          "How a canvas scales its reference resolution to the screen.");
}

void RegisterLayout() {
    // The rectangle type is named ahead of the classes below that expose rectangles.
    NameRect<UIRect>();
    // The two rectangles have no setter because they follow from the anchors, pivot, position and
    // size. As an example of sizeDelta, in a parent 200 units wide, anchors at 0.25 and 0.75 span
    // 100 units, so a sizeDelta of 20 makes the element 120 wide; with both anchors at one point
    // the same 20 is the whole width.
    Class<RectTransform, Component>("engine.RectTransform")
        .Doc(
            "Where a user-interface element sits inside its parent's rectangle: the anchors pick a part of "
            "the "
            "parent (fractions of its size), sizeDelta grows it, the pivot is the point anchoredPosition "
            "moves. "
            "Units are canvas units.")
        .Property("anchorMin", &RectTransform::anchorMin, &RectTransform::SetAnchorMin)
        .Doc("The lower-left anchor, in fractions of the parent's rectangle.")
        .Property("anchorMax", &RectTransform::anchorMax, &RectTransform::SetAnchorMax)
        .Doc("The upper-right anchor, in fractions of the parent's rectangle.")
        .Property("pivot", &RectTransform::pivot, &RectTransform::SetPivot)
        .Doc("In fractions of the element's own rectangle.")
        .Property("anchoredPosition", &RectTransform::anchoredPosition, &RectTransform::SetAnchoredPosition)
        .Doc("The pivot's offset from the anchors' reference point.")
        .Property("sizeDelta", &RectTransform::sizeDelta, &RectTransform::SetSizeDelta)
        .Doc("The size minus the anchors' extent: the size itself when both anchors are one point.")
        .Property("rect", &RectTransform::rect)
        .Doc("The rectangle relative to the pivot, in canvas units.")
        .Property("screenRect", &RectTransform::screenRect)
        .Doc("The rectangle on the screen, in pixels from the bottom-left corner.")
        .Method("StretchToParent", &RectTransform::StretchToParent)
        .Doc("Anchors it at the parent's corners with no offset: it covers its parent.");

    // The settings are plain fields, and scaleFactor and size are worked out from them at each
    // read, so a changed setting shows in the next read. With the reference at 750 x 1800 on a
    // screen of 1500 x 3600 pixels, scaleFactor is 2 and size is 750 x 1800.
    Class<Canvas, Behaviour>("engine.Canvas")
        .Doc(
            "The root of a user interface: draws the graphics below it over the scene, scaled to the screen.")
        .Field("referenceResolution", &Canvas::referenceResolution)
        .Doc("The size the interface is laid out for, in canvas units.")
        .Field("screenMatchMode", &Canvas::screenMatchMode)
        .Doc("How that size is fitted to the screen.")
        .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .Doc("With MatchWidthOrHeight: 0 follows the width, 1 the height.")
        .Field("sortingOrder", &Canvas::sortingOrder)
        .Doc("Canvases draw in increasing order.")
        .Property("scaleFactor", &Canvas::scaleFactor)
        .Doc("Pixels per canvas unit.")
        .Property("size", &Canvas::size)
        .Doc("The canvas's size in canvas units.");

    // A selection set by a script lasts until the pointer next goes down: pressing a button
    // selects that button's object, and pressing elsewhere clears the selection unless an overlay
    // claims the position. IsPointerOverGameObject is also true over such a claimed position, even
    // with no graphic there.
    Class<EventSystem, Behaviour>("engine.EventSystem")
        .Doc("Turns the pointer into presses and clicks of the user interface.")
        .StaticProperty("current", &EventSystem::current)
        .Doc("The most recently enabled event system, or nil.")
        .Property("currentSelectedGameObject", &EventSystem::currentSelectedGameObject,
                  &EventSystem::SetSelectedGameObject)
        .Doc("The selected object, or nil.")
        .Method("IsPointerOverGameObject", &EventSystem::IsPointerOverGameObject)
        .Doc("Whether the pointer is over something of the user interface that ray casts see.");
}

// Graphic is bound before Text, Image and RawImage, which name it as their base and take its
// colour, material and ray-cast members from it.
void RegisterGraphics() {
    // No property here has a setter: to show another part of a texture, a script gives the image
    // another sprite.
    Class<Sprite, Object>("engine.Sprite")
        .Doc("A rectangle of a texture with a pivot: what an Image shows.")
        .Property("texture", &Sprite::texture)
        .Doc("The texture it is cut from.")
        .Property("rect", &Sprite::rect)
        .Doc("The part of the texture, in its pixels from the bottom-left corner.")
        .Property("pivot", &Sprite::pivot)
        .Doc("In fractions of the rectangle.");

    // The colour is a script's to change freely: Button shows its state through SetTint, a
    // separate value, so the two do not overwrite each other. raycastTarget goes through a setter
    // where colour is a bare field, so keep writes to it on that path.
    Class<Graphic, Behaviour>("engine.Graphic")
        .Doc("A user-interface element that draws into its RectTransform and that ray casts can hit.")
        .Field("color", &Graphic::color, reflect::Hint::Color)
        .Doc("The tint of what it draws.")
        .Property("raycastTarget", &Graphic::raycastTarget, &Graphic::SetRaycastTarget)
        .Doc("Whether pointer ray casts (button presses, the pointer-over test) see it.")
        .Property("material", &Graphic::material)
        .Doc("Its own material, or nil when it draws with the shared default.")
        .Property("rectTransform", &Graphic::rectTransform)
        .Doc("The RectTransform of its object.");

    // The getter lambda returns the string by value, so a script's copy stays the same when the
    // text changes later. The setter takes its own string and moves it into SetText. outlineWidth
    // is bound to the two free functions above because it lives in the material, not in the text.
    Class<Text, Graphic>("engine.Text")
        .Doc("A text in its rectangle.")
        .Property(
            "text", [](Text& t) { return t.text(); }, [](Text& t, std::string s) { t.SetText(std::move(s)); })
        .Doc("The text shown, UTF-8.")
        .Field("fontSize", &Text::fontSize)
        .Doc("From ascent to descent, in canvas units.")
        .Field("alignment", &Text::alignment)
        .Doc("Where the text sits in the rectangle.")
        .Field("horizontalOverflow", &Text::horizontalOverflow)
        .Doc("Whether lines break at the rectangle's width.")
        .Field("lineSpacing", &Text::lineSpacing)
        .Doc("A factor on the distance between lines.")
        .Property("outlineWidth", &OutlineWidth, &SetOutlineWidth)
        .Doc(
            "The outline drawn around the glyphs (0: none); setting one gives the text a material of its "
            "own.")
        .Property("preferredSize", &Text::preferredSize)
        .Doc("The size the text takes without wrapping, in canvas units.");

    // The image owns its sprite through a shared_ptr while a script sees a bare pointer, so both
    // directions are adapted: get() on the way out and ShareOf on the way in. A sprite set here
    // therefore stays alive as long as the image shows it. fillAmount has a setter for its
    // clamping: 1.5 is kept as 1.
    Class<Image, Graphic>("engine.Image")
        .Doc(
            "Shows a sprite tinted by its colour, or only its colour; a filled image shows a part of itself "
            "(loading bars, timers).")
        .Property(
            "sprite", [](Image& i) { return i.sprite.get(); },
            [](Image& i, Sprite* s) { i.sprite = ShareOf(s); })
        .Doc("The sprite shown, or nil for a plain colour.")
        .Field("type", &Image::type)
        .Doc("Simple or Filled.")
        .Field("fillMethod", &Image::fillMethod)
        .Doc("The direction a filled image is cut along.")
        .Field("fillOrigin", &Image::fillOrigin)
        .Doc("0 fills from the left (or bottom), 1 from the right (or top).")
        .Property("fillAmount", &Image::fillAmount, &Image::SetFillAmount)
        .Doc("How much of a filled image shows, clamped to 0..1.");

    // uvRect is in fractions, unlike a sprite's rect, which is in pixels: x 0.5, y 0, width 0.5
    // and height 1 show the right half of a texture of any size.
    Class<RawImage, Graphic>("engine.RawImage")
        .Doc("Shows a whole texture, or the part of it uvRect gives: a camera's render texture, say.")
        .Field("texture", &RawImage::texture)
        .Doc("The texture shown, or nil for a plain colour; scripts can clear it with nil.")
        .Field("uvRect", &RawImage::uvRect)
        .Doc("The part of the texture shown, in fractions of its size.");
}

void RegisterButton() {
    // Removal goes by number, so a script that wants to take a function off again must keep what
    // AddListener returned; passing the same function to RemoveListener is no substitute.
    Class<UIEvent, Object>("engine.UIEvent")
        .Doc(
            "A list of functions called in turn, such as a button's click. Functions added or removed while "
            "it "
            "calls take effect from the next call; an error in one is logged and the others still run.")
        .Method("AddListener", &UIEvent::AddListener)
        .Params({"fn"})
        .Doc("Adds a function to call and returns its number for RemoveListener.")
        .Method("RemoveListener", &UIEvent::RemoveListener)
        .Params({"id"})
        .Doc("Removes the function AddListener numbered id; other numbers do nothing.")
        .Method("RemoveAllListeners", &UIEvent::RemoveAllListeners)
        .Doc("Removes every function.")
        .Method("Invoke", &UIEvent::Invoke)
        .Doc("Calls every function now.")
        .Property("listenerCount", [](UIEvent& e) { return static_cast<int>(e.listenerCount()); })
        .Doc("How many functions it holds.");

    // onClick hands out the address of the event inside the button, so listeners added through it
    // land on this button and not on a copy; the event lives just as long as the button. The three
    // listener methods forward to that same event, which makes numbers from button:AddListener and
    // button.onClick:AddListener interchangeable.
    Class<Button, Behaviour>("engine.Button")
        .Doc("A pressable element: the pointer going down and up on it (or on a graphic under it) clicks it.")
        .Field("interactable", &Button::interactable)
        .Doc("A button that is not interactable ignores the pointer and shows its disabled colour.")
        .Field("targetGraphic", &Button::targetGraphic)
        .Doc("The graphic whose tint shows the state; the first graphic of its object when nil.")
        .Property("onClick", [](Button& b) { return &b.onClick; })
        .Doc("What a click calls: button.onClick:AddListener(fn).")
        .Property("isPressed", &Button::isPressed)
        .Doc("Whether the pointer holds it down now.")
        .Method("AddListener",
                [](Button& b, std::function<void()> fn) { return b.onClick.AddListener(std::move(fn)); })
        .Params({"fn"})
        .Doc("Short for onClick:AddListener(fn).")
        .Method("RemoveListener", [](Button& b, int id) { b.onClick.RemoveListener(id); })
        .Params({"id"})
        .Doc("Short for onClick:RemoveListener(id).")
        .Method("RemoveAllListeners", [](Button& b) { b.onClick.RemoveAllListeners(); })
        .Doc("Short for onClick:RemoveAllListeners().")
        .Method("Press", &Button::Press)
        .Doc("Clicks it as the pointer would, when it is interactable.");
}

}  // namespace

void RegisterEngineUi() {
    RegisterEngineCore();
    RegisterEngineRender();
    // Graphic stands for the whole set: once it is registered, the four steps below are skipped.
    // The core and rendering calls come before this test and so run on each call.
    if (reflect::Registry::Global().Has<Graphic>()) return;
    RegisterEnums();
    RegisterLayout();
    RegisterGraphics();
    RegisterButton();
}

}  // namespace engine::lua
