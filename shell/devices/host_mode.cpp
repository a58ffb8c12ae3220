/*
 * Ties the chosen host mode to the bridge component that serves it, and supplies the Java side of
 * that bridge. On the Jvm road a desktop run calls StartDesktopHost first; JavaCurrentActivity
 * then wraps the current activity, and both calls on the wrapper pass straight through to it.
 */
#include "shell/devices/host_mode.h"

#include <stdexcept>

#include "engine/core/game_object.h"
#include "engine/java/java.h"
#include "shell/devices/android_devices.h"

namespace {

class JavaHostActivity : public HostActivity {
public:
    explicit JavaHostActivity(engine::java::JavaObject activity) : activity_(std::move(activity)) {}
    std::string CallNative(const std::string& function, const std::string& params) override {
        return activity_.CallString("callNative", {function, params});
    }
    void CallNativeAsync(const std::string& function, const std::string& params) override {
        activity_.CallVoid("callNativeAsync", {function, params});
    }

private:
    engine::java::JavaObject activity_;
};

}  // namespace

// The match is exact: "Fake" or an empty name throws.
HostMode ParseHostMode(std::string_view name) {
    if (name == "fake") return HostMode::Fake;
    if (name == "jvm") return HostMode::Jvm;
    throw std::invalid_argument("host mode must be \"fake\" or \"jvm\", not \"" + std::string(name) + "\"");
}

const char* HostModeName(HostMode mode) {
    return mode == HostMode::Jvm ? "jvm" : "fake";
}

BaseDevices* AddDevices(engine::GameObject* bootObject, HostMode mode, const FakeDevicesSettings& fake) {
    // Passes the function, not its result, so this line itself looks up no activity.
    if (mode == HostMode::Jvm) return bootObject->AddComponent<AndroidDevices>(&JavaCurrentActivity);
    return bootObject->AddComponent<FakeDevices>(fake);
}

std::shared_ptr<HostActivity> JavaCurrentActivity() {
    return std::make_shared<JavaHostActivity>(engine::java::CurrentActivity());
}

void StartDesktopHost(const DesktopHostOptions& o) {
    // The VM must exist before the static call below, which needs the host class from this jar.
    engine::java::CreateDesktopJvm(engine::java::JvmOptions(o.jarPath));
    engine::java::CallStaticVoid("vok.host.DesktopHostActivity", "launch",
                                 {o.deviceInfoFile, o.messageTarget, o.videoResult, o.delayMs});
}
