#include "shell/devices/android_devices.h"

#include <stdexcept>

#include "engine/core/log.h"
#include "shell/devices/device_info.h"
#include "shell/diag/xdebug.h"
#include "shell/services/shell_services.h"

AndroidDevices::AndroidDevices(ActivitySource source) : source_(std::move(source)) {
    OnHostMessage("RoroCall", [this](const std::string& text) { RoroCall(text); });
}

void AndroidDevices::Init() {
    if (!source_) throw std::logic_error("AndroidDevices: no source for the host activity");
    currentActivity = source_();
}

HostActivity& AndroidDevices::Activity() {
    if (!currentActivity) throw std::logic_error("AndroidDevices: Init has not found the host activity");
    return *currentActivity;
}

std::string AndroidDevices::Clean(const std::string& text) {
    return device_info::LeaveOutAccessKey(text, GetAccessKey());
}

void AndroidDevices::ListDeviceInfo() {
    std::string text = Activity().CallNative("listDeviceInfo", "");
    std::vector<std::pair<std::string, std::string>> members;
    try {
        members = device_info::Members(text);
    } catch (const DeviceInfoError&) {
        engine::log::Info("ListDeviceInfo:" + Clean(text));
        throw;
    }
    // The line is written with this listing's key left out too (the last one listed, which the
    // dictionary keeps): on the first listing the bridge knows no key yet, and the host may repeat it
    // in another member.
    std::string listedKey;
    for (auto& [name, value] : members)
        if (name == "accessKey") listedKey = value;
    engine::log::Info("ListDeviceInfo:" + device_info::LeaveOutAccessKey(Clean(text), listedKey));
    // The flags follow the members in the order of the text, so a repeated name behaves as the host
    // listed it: a later value that does not parse leaves what an earlier one set.
    for (auto& [name, value] : members) {
        if (name == "isGameProxy") {
            if (auto b = device_info::ParseBool(value)) isGameProxy = *b;
        } else if (name == "isPass") {
            if (auto i = device_info::ParseInt32(value)) isPass = *i;
        }
    }
    deviceInfo = device_info::ToDictionary(members);
}

std::string AndroidDevices::CallNative(const std::string& function, const std::string& _params) {
    std::string result = Activity().CallNative(function, _params);
    // A script may list the device information itself: the result then carries the access key.
    XDebug::LogInfo("CallNative" + function + Clean(_params) + Clean(result));
    return result;
}

void AndroidDevices::CallNativeAsync(const std::string& function, const std::string& _params) {
    Activity().CallNativeAsync(function, _params);
    XDebug::LogInfo("CallNativeAsync" + function + Clean(_params));
}

void AndroidDevices::RoroCall(const std::string& _params) {
    XDebug::LogInfo("RoroCall" + Clean(_params));
    ShellServices* boot = ShellServices::Current();
    if (boot && boot->HostEventHandler()) {
        boot->HostEventHandler()(_params);
        return;
    }
    bool both = boot && boot->HostEventHandler();
    XDebug::LogInfo(std::string("RoroCall") + (boot ? "True" : "False") + (both ? "True" : "False"));
}
