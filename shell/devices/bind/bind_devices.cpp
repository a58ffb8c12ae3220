#include "shell/devices/bind/bind_devices.h"

#include "engine/lua/bind.h"
#include "engine/lua/bind/bind_core.h"
#include "shell/devices/android_devices.h"
#include "shell/devices/fake_devices.h"

namespace {

// The device bridges are components, so scripts hold them as the concrete class; both publish the
// contract's operations under the same names.
template <class Devices>
void RegisterDevices(const char* name) {
    engine::lua::Class<Devices, engine::Behaviour>(name)
        .Method("CallNative", &Devices::CallNative)
        .Method("CallNativeAsync", &Devices::CallNativeAsync)
        .Method("GetDeviceInfo", &Devices::GetDeviceInfo)
        .Method("GetENV", &Devices::GetENV)
        .Method("GetAccessKey", &Devices::GetAccessKey)
        .Method("IsShenHe", &Devices::IsShenHe);
}

}  // namespace

void RegisterShellDevices() {
    engine::lua::RegisterEngineCore();
    if (engine::reflect::Registry::Global().Has<FakeDevices>()) return;

    RegisterDevices<FakeDevices>("FakeDevices");
    RegisterDevices<AndroidDevices>("AndroidDevices");
}
