// What a run of the boot is made of, filled by the app from its command line and configuration
// before the first frame. The defaults make a desktop run against the local dev server.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/devices/fake_devices.h"
#include "shell/devices/host_mode.h"
#include "shell/net/net_settings.h"

namespace engine {
class GameObject;
namespace http {
class HttpClient;
}
}  // namespace engine
class ITextFileCache;

struct BootSettings {
    HostMode hostMode = HostMode::Fake;
    // Adds the device bridge to the boot object; empty: the bridge of `hostMode`. Tests put a
    // scripted host here.
    std::function<BaseDevices*(engine::GameObject* bootObject)> addDevices;
    FakeDevicesSettings fake;
    NetSettings net;
    // The engine's HTTP client, which the request queue sends through (owned by the app).
    engine::http::HttpClient* http = nullptr;
    // The application's data folder, handed to the script source.
    std::string dataPath;
    // Starts the script source and calls `done` once it has finished loading. Empty: the release
    // source (the "Lua" label of the asset catalog).
    // A development run installs the .lua files of a folder instead (--scripts DIR).
    std::function<std::shared_ptr<ITextFileCache>(const std::string& diskPath, std::function<void()> done)>
        scriptSource;
    // Seeds the scripts' math.random before the entry module runs (a recorded or replayed run); empty:
    // Lua's own seed, which differs from run to run.
    std::optional<std::uint32_t> scriptSeed;
    // Set by the app when the run cannot work whatever the boot does (the content cache cannot be
    // made): the loading screen shows it, in the player's words, and the boot goes no further.
    std::string startupFailure;
};
