// The shell's services with a device bridge stub, for the asset helpers' tests.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "shell/devices/base_devices.h"
#include "tests/shell/services/test_services.h"

namespace testing_assets {

// Replaces the native device layer with one whose environment and device facts a test sets by
// writing to env and info; a key missing from info yields the caller's default. Boot creates an
// engine with a first scene and points the services at this stub.
class StubDevices : public BaseDevices {
public:
    std::string env = "test";
    std::map<std::string, std::string> info;
    void Init() override {}
    void ListDeviceInfo() override {}
    std::string CallNative(const std::string&, const std::string&) override { return {}; }
    void CallNativeAsync(const std::string&, const std::string&) override {}
    std::shared_ptr<StringDictionary> GetDeviceInfos() override { return nullptr; }
    std::string GetDeviceInfo(const std::string& key, const std::string& def) override {
        auto it = info.find(key);
        return it == info.end() ? def : it->second;
    }
    std::string GetENV() override { return env; }
    std::string GetAccessKey() override { return {}; }
};

struct Boot {
    engine::Engine engine;
    // Initialised from engine, so it has to stay declared after it.
    engine::Scene* scene = engine.CreateScene("Start");
    StubDevices devices;
    TestServices services;
    Boot() { services.devices = &devices; }
};

}  // namespace testing_assets
