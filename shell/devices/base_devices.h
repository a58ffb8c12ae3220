// BaseDevices: the contract of the device bridge, the only place where the client talks to the host
// application. The boot component adds one to its object and holds it by weak handle; every other part
// reaches it through the shell's services (shell/services), the scripts through Launcher.
#pragma once

#include <memory>
#include <string>

#include "shell/devices/string_dictionary.h"

class BaseDevices {
public:
    virtual ~BaseDevices() = default;
    virtual void Init() = 0;
    virtual void ListDeviceInfo() = 0;
    virtual std::string CallNative(const std::string& function, const std::string& _params) = 0;
    virtual void CallNativeAsync(const std::string& function, const std::string& _params) = 0;
    // The dictionary itself (shared, not a copy): the request queue keeps it for its headers.
    virtual std::shared_ptr<StringDictionary> GetDeviceInfos() = 0;
    virtual std::string GetDeviceInfo(const std::string& key, const std::string& defaultValue) = 0;
    virtual std::string GetENV() = 0;
    virtual std::string GetAccessKey() = 0;
};
