/*
 * Plays the host application on desktop: the device listing comes from canned data, and two panels
 * take the place of the host's advert and profile screens. Init comes first, since it fetches the
 * access key and finds the panels the later calls use. An advert starts in CallNativeAsync, waits
 * in a coroutine, asks the server through the shared request queue and ends as an event. Those
 * events, like the closing of the profile page, reach the scripts through RoroCall.
 */
#include "shell/devices/fake_devices.h"

#include <chrono>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/json/json.h"
#include "engine/ui/button.h"
#include "shell/devices/device_info.h"
#include "shell/net/game_utils.h"
#include "shell/net/local_net_data.h"
#include "shell/net/net_logic.h"
#include "shell/net/rsa.h"
#include "shell/services/shell_services.h"

namespace {

ShellServices& Boot() {
    ShellServices* services = ShellServices::Current();
    if (!services) throw std::logic_error("FakeDevices: there is no Launcher");
    return *services;
}

LocalNetData& Canned() {
    LocalNetData* store = Boot().CannedResponses();
    if (!store) throw std::logic_error("FakeDevices: Launcher has no LocalNetData");
    return *store;
}

// Searches depth first without testing the parent itself: each child is compared, then everything
// below it, before the next sibling. When a name occurs twice, the first in that order wins; null
// means no match.
engine::GameObject* FindBelow(engine::GameObject* parent, std::string_view name) {
    for (int i = 0; i < parent->transform()->childCount(); ++i) {
        engine::GameObject* child = parent->transform()->GetChild(i)->gameObject();
        if (child->Name() == name) return child;
        if (engine::GameObject* deeper = FindBelow(child, name)) return deeper;
    }
    return nullptr;
}

engine::GameObject* Require(engine::GameObject* parent, std::string_view name) {
    engine::GameObject* go = FindBelow(parent, name);
    if (!go) throw std::logic_error("FakeDevices: no \"" + std::string(name) + "\" under " + parent->Name());
    return go;
}

}  // namespace

// Members are initialised in the order the class declares them, so accessKey has to stay declared
// ahead of settings_, whose initialiser moves the settings away. The preset key holds only until
// Init replaces it.
FakeDevices::FakeDevices(FakeDevicesSettings settings)
    : accessKey(settings.presetAccessKey), settings_(std::move(settings)) {
    OnHostMessage("RoroCall", [this](const std::string& text) { RoroCall(text); });
}

void FakeDevices::Init() {
    accessKey = Canned().GetAccessKey();
    engine::GameObject* canvas = Boot().SimulatedHostLayer();
    if (!canvas) throw std::logic_error("FakeDevices: Launcher has no FakeAdsCanvas");
    adsPanel = Require(canvas, "AdsPanel");
    ProfilePanel = Require(canvas, "ProfilePanel");
    auto* exit = Require(ProfilePanel.Get(), "Button_exit")->GetComponent<engine::Button>();
    if (!exit) throw std::logic_error("FakeDevices: Button_exit has no Button");
    // The button belongs to the canvas and may outlive this component, so the listener holds a
    // weak handle and does nothing once the component is gone.
    engine::Ref<FakeDevices> self(this);
    exit->onClick.AddListener([self] {
        FakeDevices* me = self.Get();
        if (!me) return;
        // Hidden before the event goes out, so that a handler which opens the profile again keeps
        // its panel visible.
        if (me->ProfilePanel) me->ProfilePanel->SetActive(false);
        me->RoroCall(kProfileClosed);
    });
}

void FakeDevices::ListDeviceInfo() {
    std::string text = Canned().Get("ListDevicesInfo");
    engine::log::Info("ListDeviceInfo:" + device_info::LeaveOutAccessKey(text, accessKey));
    auto dict = device_info::ToDictionary(device_info::Members(text));
    // These four are set after the listing is read, so they win over members of the same name in
    // the canned text. The new dictionary replaces the old one only at the end; a listing that
    // throws leaves deviceInfo as it was.
    dict->Set("accessKey", accessKey);
    dict->Set("appVersion", "1.0");
    dict->Set("os", "android");
    dict->Set("env", "test");
    deviceInfo = std::move(dict);
}

std::string FakeDevices::CallNative(const std::string&, const std::string&) {
    return "";
}

void FakeDevices::CallNativeAsync(const std::string& function, const std::string& _params) {
    if (function == "callNativeVideo") {
        StartCoroutine(Advert(_params));
    } else if (function == "navigateProfile") {
        if (ProfilePanel) ProfilePanel->SetActive(true);
    }
    engine::log::Info(function + device_info::LeaveOutAccessKey(_params, accessKey));
}

// An event that arrives while there is no Launcher or no handler is dropped, not kept for later.
void FakeDevices::RoroCall(const std::string& _params) {
    ShellServices* boot = ShellServices::Current();
    if (boot && boot->HostEventHandler()) boot->HostEventHandler()(_params);
}

// Builds the success event from the server's answer. Only redBag is taken from it: an answer whose
// result holds redBag 5 gives params with redBag 5 beside the fixed value 100, gold 10 and saving
// 100. An answer without result.redBag throws, which the caller turns into a failed advert.
std::string FakeDevices::AdvertSucceeded(const std::string& answer) {
    using engine::json::Value;
    Value root = Value::Parse(answer);
    const Value* result = root.IsObject() ? root.Find("result") : nullptr;
    const Value* redBag = result && result->IsObject() ? result->Find("redBag") : nullptr;
    if (!redBag) throw std::runtime_error("FakeDevices: the advert answer has no result.redBag");
    Value params = Value::Object();
    params.Set("result", "success");
    params.Set("value", 100);
    params.Set("redBag", *redBag);
    params.Set("gold", 10);
    params.Set("saving", 100);
    Value event = Value::Object();
    event.Set("function", "callNativeVideo");
    event.Set("params", std::move(params));
    return event.Write();
}

void FakeDevices::AdvertEnded(const std::string& event) {
    RoroCall(event);
    if (adsPanel) adsPanel->SetActive(false);
}

// The params are taken by value because the coroutine resumes after the wait, when the caller's
// string may no longer exist.
engine::Co FakeDevices::Advert(std::string params) {
    if (adsPanel) adsPanel->SetActive(true);
    co_await engine::WaitSeconds(kAdvertSeconds);
    try {
        CallAdvertServer(params);
    } catch (const std::exception& e) {
        // An advert that cannot be asked for ends as a failed one: the panel covers the whole screen,
        // and the scripts must hear of it to offer another try.
        engine::log::Error(std::string("FakeDevices: the advert failed: ") + e.what());
        AdvertEnded(kAdvertFailed);
    }
}

void FakeDevices::CallAdvertServer(const std::string& params) {
    // Read after the advert's wait, so the signed time is that of the request and not of the
    // advert's start.
    std::int64_t now = GameUtils::GetUnixTimeStamp(std::chrono::system_clock::now());
    StringDictionary head;
    head.Set("sign", RSA::Encrypt(GameUtils::SignText(accessKey, now, settings_.advertCode, "0")));

    auto parsed = engine::json::Value::Parse(params);
    const engine::json::Value* at = parsed.IsObject() ? parsed.Find("position") : nullptr;
    // A position of 3 ends up as "position=3" in the path; a missing or non-integer one throws
    // before anything is queued, and Advert reports the failure.
    auto position = at ? at->ToInt32() : std::nullopt;
    if (!position) throw std::invalid_argument("callNativeVideo: the params have no integer \"position\"");

    ShellServices* services = ShellServices::Current();
    NetLogic* net = services ? services->RequestQueue() : nullptr;
    if (!net) throw std::logic_error("FakeDevices: there is no request queue");
    // Queued behind a request that failed for good, the call would wait for a Retry that nobody can
    // press while the panel covers the screen.
    if (net->Held()) throw std::runtime_error("the request queue holds a failed request until Retry");
    // The answer may come after this component is gone; then nobody is told.
    engine::Ref<FakeDevices> self(this);
    net->CallCloudFunction(
        "/look/ad/video?position=" + std::to_string(*position), {},
        [self](const std::string& answer) {
            FakeDevices* me = self.Get();
            if (!me) return;
            std::string event;
            try {
                event = AdvertSucceeded(answer);
            } catch (const std::exception& e) {
                engine::log::Error(std::string("FakeDevices: the advert failed: ") + e.what());
                event = kAdvertFailed;
            }
            // Sent outside the try, so an exception from the scripts' handler is not mistaken for
            // a bad answer and followed by a second, failed event.
            me->AdvertEnded(event);
        },
        [self](int) {
            if (FakeDevices* me = self.Get()) me->AdvertEnded(kAdvertFailed);
        },
        head);
}
