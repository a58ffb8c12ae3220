/*
 * Builds the whole start scene in code, inside the callback given to LoadScene, and wires it to
 * the boot component. Small helpers nest: Node makes a parented object, Rect places it, and Layer,
 * Panel, Label and ButtonWithLabel combine these with graphics. The interface is built first, then
 * the console and frame meter, and the boot object last, because its launcher receives pointers to
 * the objects made before it. Panels that must not show at the start are filled first and then
 * switched off.
 */
#include "app/start_scene.h"

#include <string>

#include "engine/console/frame_meter_view.h"
#include "engine/console/log_console.h"
#include "engine/core/engine.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "shell/audio/audio_player.h"
#include "shell/boot/launcher.h"
#include "shell/diag/fps_updater.h"
#include "shell/net/local_net_data.h"

namespace {

using engine::GameObject;
using engine::RectTransform;
using engine::Vector2;
using engine::Vector4;

// The parent must exist, as it is dereferenced unchecked. Each node sets the interface layer
// itself, so objects made through this helper need no further layer call.
GameObject* Node(const std::string& name, GameObject* parent) {
    GameObject* go = GameObject::Create(name);
    go->SetLayer(5);  // UI
    go->transform()->SetParent(parent->transform(), false);
    return go;
}

// Anchors are fractions of the parent's rectangle. Equal anchors, such as 0.5 and 0.5, make the
// size absolute and the position an offset from that point; anchors 0 to 1 with zero size fill the
// parent. An existing RectTransform is reused, so calling this on an object that already has one
// only overwrites its values.
RectTransform* Rect(GameObject* go, Vector2 anchorMin, Vector2 anchorMax, Vector2 position, Vector2 size) {
    auto* rt = go->GetOrAddComponent<RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->pivot = {0.5f, 0.5f};
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    return rt;
}

// Fills its parent exactly and draws nothing itself, having no graphic; Panel adds the coloured
// image.
GameObject* Layer(const std::string& name, GameObject* parent) {
    GameObject* go = Node(name, parent);
    Rect(go, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    return go;
}

GameObject* Panel(const std::string& name, GameObject* parent, Vector4 color) {
    GameObject* go = Layer(name, parent);
    go->AddComponent<engine::Image>()->color = color;
    return go;
}

// The box is centred on the parent, 700 wide and 2.2 times the font size high: size 140 gives 308.
engine::Text* Label(const std::string& name, GameObject* parent, const std::string& text, Vector2 position,
                    int size, Vector4 color = {1, 1, 1, 1}) {
    GameObject* go = Node(name, parent);
    Rect(go, {0.5f, 0.5f}, {0.5f, 0.5f}, position, {700, static_cast<float>(size) * 2.2f});
    auto* t = go->AddComponent<engine::Text>();
    t->SetText(text);
    t->fontSize = size;
    t->color = color;
    t->alignment = engine::TextAnchor::MiddleCenter;
    // Labels take no pointer hits, so the one lying over a button does not catch the press meant
    // for the image beneath.
    t->raycastTarget = false;
    return t;
}

// Returns the button's object, not its label. The label is a child named "Text"; at font size 44
// its box is 96.8 high, within the button's 120, though its 700 width exceeds the button's 440.
GameObject* ButtonWithLabel(const std::string& name, GameObject* parent, const std::string& label,
                            Vector2 position) {
    GameObject* go = Node(name, parent);
    Rect(go, {0.5f, 0.5f}, {0.5f, 0.5f}, position, {440, 120});
    auto* image = go->AddComponent<engine::Image>();
    image->color = {0.95f, 0.55f, 0.15f, 1};
    auto* button = go->AddComponent<engine::Button>();
    // The image is both the button's visible face and the graphic it acts on, so it has to be
    // added first.
    button->targetGraphic = image;
    Label("Text", go, label, {0, 0}, 44, {0.1f, 0.05f, 0.0f, 1});
    return go;
}

}  // namespace

// The result is assigned inside the callback through a captured reference, so the return value
// depends on LoadScene running the callback before it returns.
Launcher* BuildStartScene(engine::Engine& e, const StartSceneOptions& options) {
    Launcher* launcher = nullptr;
    e.LoadScene("Start", engine::LoadSceneMode::Single, [&](engine::Scene&) {
        GameObject* cam = GameObject::Create("Main Camera");
        cam->tag = "MainCamera";
        cam->transform()->SetPosition({0, 1, -10});
        auto* camera = cam->AddComponent<engine::Camera>();
        camera->backgroundColor = {0.10f, 0.12f, 0.20f, 1};
        GameObject* light = GameObject::Create("Directional Light");
        light->transform()->SetEulerAngles({50, -30, 0});
        light->AddComponent<engine::Light>();
        GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();

        // The user interface root and its layers, bottom to top.
        GameObject* ui = GameObject::Create("UI");
        // The root is made without Node, so it needs its layer set by hand.
        ui->SetLayer(5);
        ui->AddComponent<engine::Canvas>();
        GameObject* base = Layer("BaseCanvas", ui);
        GameObject* title = Panel("TitlePanel", base, {0.12f, 0.16f, 0.28f, 1});
        Label("Title", title, "Vok", {0, 420}, 140, {1, 0.85f, 0.3f, 1});
        Label("Subtitle", title, "pick, match, collect", {0, 290}, 48);
        ButtonWithLabel("Button_advert", title, "Watch an advert", {0, -60});
        Label("RewardText", title, "", {0, -260}, 46, {0.6f, 1, 0.6f, 1});
        title->SetActive(false);  // the game scripts show it
        GameObject* pop = Layer("PopCanvas", ui);

        // The order of creation is the stacking order: the loading screen covers the title and
        // pop-up layers, and the block and advert layers made later lie above it.
        GameObject* loading = Panel("LoadingCanvas", ui, {0.05f, 0.06f, 0.10f, 1});
        Label("LoadingText", loading, "Loading...", {0, 120}, 56);
        GameObject* barBack = Node("LoadingBarBack", loading);
        Rect(barBack, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 40});
        barBack->AddComponent<engine::Image>()->color = {0.2f, 0.2f, 0.25f, 1};
        // The fill is a child stretched over the 600 by 40 background, so it follows any change to
        // the bar's size. It starts at zero, an empty bar, and the launcher gets the image itself
        // to move it.
        GameObject* barFill = Node("loadingFillBar", barBack);
        Rect(barFill, {0, 0}, {1, 1}, {0, 0}, {0, 0});
        auto* fill = barFill->AddComponent<engine::Image>();
        fill->color = {0.95f, 0.55f, 0.15f, 1};
        fill->type = engine::Image::Type::Filled;
        fill->SetFillAmount(0);
        GameObject* error = Node("ServerErrorPanel", loading);
        Rect(error, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -250}, {700, 360});
        Label("Message", error, "The server cannot be reached.", {0, 80}, 40, {1, 0.6f, 0.6f, 1});
        ButtonWithLabel("Button_retry", error, "Retry", {0, -80});
        // Hidden only after its message and retry button are in place. The launcher keeps a direct
        // pointer to it, so it can be shown without a search by name.
        error->SetActive(false);

        GameObject* block = Layer("BlockCanvas", ui);
        GameObject* fakeAds = Layer("FakeAdsCanvas", ui);
        GameObject* ads = Panel("AdsPanel", fakeAds, {0, 0, 0, 0.92f});
        Label("Text", ads, "Advert playing...", {0, 0}, 56);
        ads->SetActive(false);
        GameObject* profile = Panel("ProfilePanel", fakeAds, {0.15f, 0.15f, 0.18f, 1});
        Label("Text", profile, "Profile", {0, 300}, 72);
        ButtonWithLabel("Button_exit", profile, "Close", {0, -200});
        profile->SetActive(false);

        GameObject* console = GameObject::Create("DebugConsole");
        console->AddComponent<engine::LogConsole>()->SetOpen(false);  // folded to its corner button
        console->SetActive(false);
        // The call returns the text, which may sit below other objects. Walking up to the root
        // makes the updater and the switch-off apply to the whole view.
        engine::Text* meter = engine::CreateFrameMeterView(nullptr, "FPSCanvas");
        GameObject* fps = meter->gameObject()->transform()->root()->gameObject();
        fps->AddComponent<FpsUpdater>()->fpsText = meter;
        fps->SetActive(false);

        GameObject* boot = GameObject::Create("Launcher");
        auto* store = boot->AddComponent<LocalNetData>();
        // The device listing is stored as given, while the access key is wrapped as a one-element
        // array: abc becomes ["abc"].
        store->data.push_back({"ListDevicesInfo", options.listDevicesInfo});
        store->data.push_back({"AccessKey", "[\"" + options.accessKey + "\"]"});
        auto* audio = boot->AddComponent<AudioPlayer>();
        launcher = boot->AddComponent<Launcher>();
        // These fields are filled after AddComponent has returned, so nothing the launcher does
        // while being added can rely on them.
        launcher->UI = ui;
        launcher->BaseCanvas = base;
        launcher->PopCanvas = pop;
        launcher->LoadingCanvas = loading;
        launcher->BlockCanvas = block;
        launcher->FakeAdsCanvas = fakeAds;
        launcher->DebugConsole = console;
        launcher->FPSCanvas = fps;
        launcher->loadingFillBar = fill;
        launcher->LocalNetData = store;
        launcher->AudioPlayer = audio;
        launcher->serverErrorPanel = error;
    });
    return launcher;
}
