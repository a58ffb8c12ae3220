// A device bridge of the tests' own: a fixed dictionary and environment name, no host.
#pragma once

#include <memory>
#include <string>

#include "shell/devices/base_devices.h"

class TestDevices : public BaseDevices {
public:
    explicit TestDevices(std::string env = "test") : env_(std::move(env)) {}

    // Public so that a test can fill it directly; GetDeviceInfos hands out this same object, so
    // later changes are seen by its holders.
    std::shared_ptr<StringDictionary> info = std::make_shared<StringDictionary>();

    void Init() override {}
    void ListDeviceInfo() override {}
    // Native calls do nothing and answer with an empty string.
    std::string CallNative(const std::string&, const std::string&) override { return ""; }
    void CallNativeAsync(const std::string&, const std::string&) override {}
    std::shared_ptr<StringDictionary> GetDeviceInfos() override { return info; }
    std::string GetDeviceInfo(const std::string& key, const std::string& fallback) override {
        return info->GetOr(key, fallback);
    }
    std::string GetENV() override { return env_; }
    // Read from info on each call; without an entry the key is empty, not an error.
    std::string GetAccessKey() override { return GetDeviceInfo("accessKey", ""); }

private:
    std::string env_;
};
