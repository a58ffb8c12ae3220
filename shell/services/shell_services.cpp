#include "shell/services/shell_services.h"

#include <stdexcept>

namespace {
std::uint64_t g_nextSerial = 1;  // main thread only, like every shell service
}

ShellServices::ShellServices() : serial_(g_nextSerial++) {}

ShellServices::~ShellServices() {
    Withdraw();
}

void ShellServices::Publish() {
    current_ = this;
}

void ShellServices::Withdraw() {
    if (current_ == this) current_ = nullptr;
}

BaseDevices& RequireDeviceBridge(const std::string& user) {
    ShellServices* services = ShellServices::Current();
    BaseDevices* devices = services ? services->DeviceBridge() : nullptr;
    // The services are the boot component, which is what a script author knows them as.
    if (!devices)
        throw std::logic_error(user + " needs Launcher.Instance with its device bridge listed first");
    return *devices;
}
