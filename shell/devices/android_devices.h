// AndroidDevices: the device bridge against the real host application. It calls the host activity's
// "callNative" and "callNativeAsync", holds the device information the host lists once at boot, and
// receives the host's events through its message entry "RoroCall", which hands them unchanged to the
// scripts' DevicesEvent once the scripts have taken over.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/java/host_messages.h"
#include "shell/devices/base_devices.h"
#include "shell/devices/host_activity.h"

class AndroidDevices : public engine::Behaviour,
                       public BaseDevices,
                       public engine::java::HostMessageReceiver {
public:
    // Where Init finds the host's current activity (on a device: the Java player class).
    using ActivitySource = std::function<std::shared_ptr<HostActivity>()>;
    explicit AndroidDevices(ActivitySource source = {});

    std::shared_ptr<HostActivity> currentActivity;  // empty until Init
    bool isGameProxy = true;
    std::int32_t isPass = -1;
    std::shared_ptr<StringDictionary> deviceInfo = std::make_shared<StringDictionary>();

    void Init() override;
    // Lists the device information and replaces deviceInfo by a new dictionary. A listing that is not
    // a JSON object or has a null member throws DeviceInfoError and changes nothing, flags included.
    void ListDeviceInfo() override;
    // Review mode: isPass is 0 and isGameProxy is false.
    bool IsShenHe() const { return isPass == 0 && !isGameProxy; }
    std::string CallNative(const std::string& function, const std::string& _params) override;
    void CallNativeAsync(const std::string& function, const std::string& _params) override;
    std::shared_ptr<StringDictionary> GetDeviceInfos() override { return deviceInfo; }
    std::string GetDeviceInfo(const std::string& key, const std::string& defaultValue) override {
        return deviceInfo->GetOr(key, defaultValue);
    }
    std::string GetENV() override { return GetDeviceInfo("env", "test"); }
    std::string GetAccessKey() override { return GetDeviceInfo("accessKey", ""); }

private:
    // The message entry; the host addresses it by this name.
    void RoroCall(const std::string& _params);
    HostActivity& Activity();
    // The bridge's log lines never carry the access key.
    std::string Clean(const std::string& text);

    ActivitySource source_;
};
