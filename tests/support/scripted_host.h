// A host activity of the tests' own, in place of the Java one: it answers "listDeviceInfo" with a set
// text and every other synchronous call with `answer`, records every call in order, and throws for
// the function "throw", as the Java side does when a call fails.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "shell/devices/host_activity.h"

namespace testing_support {

class ScriptedHost : public HostActivity {
public:
    std::string listing = "{}";
    std::string answer = "answer";
    // "CallNative:<function>:<params>" and "CallNativeAsync:<function>:<params>".
    std::vector<std::string> calls;

    std::string CallNative(const std::string& function, const std::string& params) override {
        calls.push_back("CallNative:" + function + ":" + params);
        if (function == "throw") throw std::runtime_error("host says no");
        return function == "listDeviceInfo" ? listing : answer;
    }
    void CallNativeAsync(const std::string& function, const std::string& params) override {
        calls.push_back("CallNativeAsync:" + function + ":" + params);
        if (function == "throw") throw std::runtime_error("host says no");
    }

    // The functions of the asynchronous calls, in order.
    std::vector<std::string> AsyncFunctions() const {
        std::vector<std::string> out;
        const std::string mark = "CallNativeAsync:";
        for (const auto& c : calls)
            if (c.rfind(mark, 0) == 0)
                out.push_back(c.substr(mark.size(), c.find(':', mark.size()) - mark.size()));
        return out;
    }
};

}  // namespace testing_support
