// FakeDevices: the device bridge for runs without the host application (desktop development). It
// answers from the canned-response store, plays a simulated rewarded advert (its own panel, a short
// wait, the signed advert call to the game server through the request queue) and a simulated profile
// page, and sends the scripts the events the real host would send. An advert ends with its panel
// hidden and an event in every case: one that cannot be signed, asked for or rewarded sends the
// advert-failed event.
#pragma once

#include <memory>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/java/host_messages.h"
#include "shell/devices/base_devices.h"

struct FakeDevicesSettings {
    // The simulated user's key until Init takes the canned one.
    std::string presetAccessKey;
    // The advert code of the sign text, as agreed with the server (the dev server's advert.json).
    std::string advertCode = "101";
};

class FakeDevices : public engine::Behaviour, public BaseDevices, public engine::java::HostMessageReceiver {
public:
    static inline const std::string kAdvertFailed =
        "{\"function\":\"callNativeVideo\",\"params\":{\"result\":\"fail\"}}";
    static inline const std::string kProfileClosed =
        "{\"function\":\"navigateProfileClose\", \"params\":{\"gameVoice\":false}}";
    static constexpr float kAdvertSeconds = 0.5f;

    explicit FakeDevices(FakeDevicesSettings settings = {});

    std::string accessKey;
    std::shared_ptr<StringDictionary> deviceInfo = std::make_shared<StringDictionary>();
    engine::Ref<engine::GameObject> adsPanel;
    engine::Ref<engine::GameObject> ProfilePanel;

    // Takes the canned access key, finds "AdsPanel" and "ProfilePanel" under the services' layer of
    // simulated host panels (Launcher's FakeAdsCanvas) and wires the profile page's "Button_exit".
    // Throws when the services, their canned-response store or one of those objects is missing.
    void Init() override;
    // The canned "ListDevicesInfo" with "accessKey", "appVersion", "os" and "env" set over it.
    void ListDeviceInfo() override;
    bool IsShenHe() const { return false; }
    std::string CallNative(const std::string& function, const std::string& _params) override;
    // "callNativeVideo" starts a simulated advert, "navigateProfile" shows the profile page.
    void CallNativeAsync(const std::string& function, const std::string& _params) override;
    // Hands the text to the scripts' DevicesEvent, or drops it when the scripts have none yet.
    void RoroCall(const std::string& _params);
    std::shared_ptr<StringDictionary> GetDeviceInfos() override { return deviceInfo; }
    std::string GetDeviceInfo(const std::string& key, const std::string& defaultValue) override {
        return deviceInfo->GetOr(key, defaultValue);
    }
    std::string GetENV() override { return "test"; }
    std::string GetAccessKey() override { return GetDeviceInfo("accessKey", ""); }

    // The advert-succeeded event for the server's answer text, with its result.redBag copied. Throws
    // when the answer is not JSON or has no "result" object holding "redBag".
    static std::string AdvertSucceeded(const std::string& answer);

    const FakeDevicesSettings& settings() const { return settings_; }

private:
    engine::Co Advert(std::string params);
    // Signs and queues the advert's server call. Throws when the sign cannot be made, the params
    // name no position, or there is no request queue or it holds a failed request.
    void CallAdvertServer(const std::string& params);
    void AdvertEnded(const std::string& event);

    FakeDevicesSettings settings_;
};
