// The host application's activity as the device bridge calls it: the two methods "callNative" and
// "callNativeAsync". The Java activity stands behind it on a device and with the desktop test host;
// tests may put a scripted host in its place.
#pragma once

#include <string>

class HostActivity {
public:
    virtual ~HostActivity() = default;
    // Synchronous; the host's answer goes back unchanged. Throws what the host throws.
    virtual std::string CallNative(const std::string& function, const std::string& params) = 0;
    // Starts something in the host; any outcome comes back later as a host event.
    virtual void CallNativeAsync(const std::string& function, const std::string& params) = 0;
};
