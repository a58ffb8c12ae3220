// How a run chooses its host: the simulated one (FakeDevices, the default on a desktop) or the Java
// host over the bridge (AndroidDevices: the real activity on a device, the desktop test host in a VM
// of the app's own elsewhere).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "shell/devices/base_devices.h"
#include "shell/devices/fake_devices.h"
#include "shell/devices/host_activity.h"

namespace engine {
class GameObject;
}

enum class HostMode { Fake, Jvm };

// "fake" or "jvm"; anything else throws std::invalid_argument.
HostMode ParseHostMode(std::string_view name);
const char* HostModeName(HostMode mode);

// Adds the bridge for `mode` to the boot object and returns it as the contract (the component is
// owned by the object). Jvm needs a VM whose player class has a current activity by the time Init
// runs; `fake` only configures FakeDevices.
BaseDevices* AddDevices(engine::GameObject* bootObject, HostMode mode, const FakeDevicesSettings& fake = {});

// The activity source of AndroidDevices on the Java road: the player class's current activity.
std::shared_ptr<HostActivity> JavaCurrentActivity();

struct DesktopHostOptions {
    std::string jarPath;         // the built host jar (CMake: the JAR_FILE property of vok_host_jar)
    std::string deviceInfoFile;  // what "listDeviceInfo" answers: a flat JSON object
    std::string messageTarget = "Launcher";  // the boot object, which receives the host's events
    std::string videoResult = "success";     // or "fail": how every advert of the test host ends
    int delayMs = 300;                       // how long an advert or the profile page lasts
};

// Starts the process's VM with the host jar and makes the desktop test host the current activity.
// Launching again (same jar) replaces the test host with a new one of these options.
void StartDesktopHost(const DesktopHostOptions& options);
