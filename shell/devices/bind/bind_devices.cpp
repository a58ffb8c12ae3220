/*
 * Describes the device bridge to the script engine: first the shared contract, then the simulated
 * and the Android bridge as implementations of it. Calls made through the contract reach whichever
 * bridge is in use, while IsShenHe and the fields are bound to each class separately because the
 * contract does not have them.
 */
#include "shell/devices/bind/bind_devices.h"

#include <map>
#include <string>

#include "engine/lua/bind.h"
#include "engine/lua/bind/bind_core.h"
#include "shell/devices/android_devices.h"
#include "shell/devices/base_devices.h"
#include "shell/devices/fake_devices.h"

namespace {

// A copy for the script: a table has no order, the headers keep the host's.
std::map<std::string, std::string> DeviceInfos(BaseDevices& d) {
    std::map<std::string, std::string> out;
    // A bridge without a dictionary yields an empty table. The local pointer also keeps the
    // dictionary alive during the loop, and changes a script makes to its table never reach the
    // request headers.
    if (auto infos = d.GetDeviceInfos())
        for (const auto& [k, v] : *infos) out.emplace(k, v);
    return out;
}

}  // namespace

void RegisterShellDevices() {
    engine::lua::RegisterEngineCore();
    // The contract is registered before the two bridges, so its presence stands for the whole set
    // and stops a second registration.
    if (engine::reflect::Registry::Global().Has<BaseDevices>()) return;

    // The contract of the device bridge: Launcher.Instance.devices is one of its implementations, and
    // BaseDevices.GetENV(devices) works on either.
    engine::lua::Class<BaseDevices>("BaseDevices")
        .Doc("The device bridge's contract, which AndroidDevices and FakeDevices implement.")
        .Method("Init", &BaseDevices::Init)
        .Method("ListDeviceInfo", &BaseDevices::ListDeviceInfo)
        .Doc("Asks the host for the device information and replaces the dictionary.")
        .Method("CallNative", &BaseDevices::CallNative)
        .Params({"function", "_params"})
        .Doc("Calls the host's callNative and returns its answer.")
        .Method("CallNativeAsync", &BaseDevices::CallNativeAsync)
        .Params({"function", "_params"})
        .Doc("Calls the host's callNativeAsync; any outcome comes back as a host event.")
        .Method("GetDeviceInfos", &DeviceInfos)
        .Doc("A copy of the device information.")
        .Method("GetDeviceInfo", &BaseDevices::GetDeviceInfo)
        .Params({"key", "defaultValue"})
        .Doc("The device information under key, or defaultValue.")
        .Method("GetENV", &BaseDevices::GetENV)
        .Doc("The environment name: \"test\", \"debug\", \"adLog\", \"production\"...")
        .Method("GetAccessKey", &BaseDevices::GetAccessKey);

    engine::lua::Class<FakeDevices, engine::Behaviour>("FakeDevices")
        .Implements<BaseDevices>()
        .Doc("The simulated host of desktop runs: adverts and the profile page as panels of its own.")
        .Method("IsShenHe", &FakeDevices::IsShenHe)
        .Doc("Always false.")
        .Field("adsPanel", &FakeDevices::adsPanel)
        .Field("ProfilePanel", &FakeDevices::ProfilePanel);
    // Until a listing changes them, isGameProxy is true and isPass is -1, so IsShenHe gives false;
    // a listing with isPass 0 and isGameProxy false makes it true.
    engine::lua::Class<AndroidDevices, engine::Behaviour>("AndroidDevices")
        .Implements<BaseDevices>()
        .Doc("The bridge to the Android host application.")
        .Method("IsShenHe", &AndroidDevices::IsShenHe)
        .Doc("Review mode: isPass is 0 and isGameProxy false.")
        .Field("isGameProxy", &AndroidDevices::isGameProxy)
        .Field("isPass", &AndroidDevices::isPass);
}
