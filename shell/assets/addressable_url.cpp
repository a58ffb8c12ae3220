/*
 * Composes the content address from a configured base, the device environment and the application
 * version, and registers it with the catalog as a named string that is composed again on each
 * read.
 */
#include "shell/assets/addressable_url.h"

#include "engine/catalog/static_properties.h"
#include "engine/core/log.h"
#include "shell/devices/base_devices.h"
#include "shell/services/shell_services.h"

namespace RemoteContent {

void AddressableURL::SetBaseAddress(std::string base) {
    // An empty base stays empty instead of turning into "/".
    if (!base.empty() && base.back() != '/') base += '/';
    base_ = std::move(base);
    url = base_ + "adLog/";
}

std::string AddressableURL::InitUrl() {
    ShellServices* services = ShellServices::Current();
    BaseDevices* devices = services ? services->DeviceBridge() : nullptr;
    if (!devices) {
        // Before the boot component has its bridge there is no environment to name; keep what we had.
        engine::log::Error("AddressableURL: no device bridge yet; keeping " + url);
        return url;
    }
    std::string env = devices->GetENV();
    std::string version = devices->GetDeviceInfo("appVersion", "1.0.0");
    // Version "1.0.0" becomes "1_0_0", so with environment "test" the address ends in
    // "test/1_0_0/".
    for (char& c : version)
        if (c == '.') c = '_';
    url = base_ + env + "/" + version + "/";
    engine::log::Info("env" + env + url);
    return url;
}

void AddressableURL::RegisterProperty() {
    engine::catalog::RegisterStaticString(kPropertyName, [] { return URL(); });
}

}  // namespace RemoteContent
