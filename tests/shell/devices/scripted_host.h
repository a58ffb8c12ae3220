// A host activity of the tests' own: it answers "listDeviceInfo" with a set text, records every call,
// and throws for the function "throw", as the Java side does.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "shell/devices/host_activity.h"

class ScriptedHost : public HostActivity {
public:
    std::string listing = "{}";
    std::vector<std::string> calls;

    std::string CallNative(const std::string& function, const std::string& params) override {
        calls.push_back("CallNative:" + function + ":" + params);
        if (function == "throw") throw std::runtime_error("host says no");
        return function == "listDeviceInfo" ? listing : "answer";
    }
    void CallNativeAsync(const std::string& function, const std::string& params) override {
        calls.push_back("CallNativeAsync:" + function + ":" + params);
        if (function == "throw") throw std::runtime_error("host says no");
    }
};
