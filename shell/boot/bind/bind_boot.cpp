/*
 * Publishes the boot component to scripts, along with the services it holds and its start-up data.
 * The registrations of the types its members hand out run first, then the class is declared unless
 * the registry already has it. Two members don't pass straight through: the preload key and the
 * preload stack go through small converters, because a script sees them as a value or nil and as
 * an array.
 */
#include "shell/boot/bind/bind_boot.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/lua/bind.h"
#include "engine/lua/function.h"
#include "engine/ui/bind/bind_ui.h"
#include "engine/ui/image.h"
#include "shell/audio/audio_player.h"
#include "shell/audio/bind/bind_audio.h"
#include "shell/boot/launcher.h"
#include "shell/devices/base_devices.h"
#include "shell/devices/bind/bind_devices.h"
#include "shell/input/bind/bind_input.h"
#include "shell/input/input_manager.h"
#include "shell/net/bind/bind_net.h"
#include "shell/net/local_net_data.h"
#include "shell/net/net_logic.h"

namespace {

using engine::reflect::Any;

// The preload key is any host object to scripts; the asset catalog takes addresses and labels, which
// are strings, so that is what it can hold (nil: no key).
Any CurKey(Launcher& l) {
    // The launcher marks "no key" with an empty string, which scripts get as nil, so a script
    // tests for nil and never for "".
    return l.curKey.empty() ? Any() : Any(l.curKey);
}
void SetCurKey(Launcher& l, const Any& key) {
    // Nil clears the key and a string replaces it. Any other value, such as a number, throws and
    // leaves the key as it was. An assigned "" reads back as nil.
    if (key.IsNil())
        l.curKey.clear();
    else if (const std::string* s = key.string())
        l.curKey = *s;
    else
        throw std::invalid_argument("Launcher.curKey holds an asset key: a string, or nil for none");
}

// The stack as an array from its bottom to its top: the last entry is preloaded next.
std::vector<std::string> PreloadQueue(Launcher& l) {
    // A std::stack can only be read by popping its top, so the walk below empties a copy and the
    // launcher's own stack keeps its keys.
    auto copy = l.preloadQueue;
    std::vector<std::string> out(copy.size());
    // Fills from the back, since the top comes off first: with a, b, c pushed in that order, c
    // goes to out[2], b to out[1] and a to out[0]. The vector got its full size beforehand because
    // the copy shrinks as it goes. An empty stack gives an empty array.
    for (auto it = out.rbegin(); it != out.rend(); ++it, copy.pop()) *it = copy.top();
    return out;
}
void SetPreloadQueue(Launcher& l, const std::vector<std::string>& keys) {
    // Pushing in array order makes the last entry the top, the reverse of the walk in
    // PreloadQueue, so an array that was read and assigned back gives the same stack. The new
    // stack replaces the old keys rather than adding to them, and an empty array clears the queue.
    std::stack<std::string> next;
    for (const auto& k : keys) next.push(k);
    l.preloadQueue = std::move(next);
}

}  // namespace

void RegisterShellBoot() {
    // These come before the check below, so they run on every call and each has to tolerate being
    // repeated. They supply the types behind the launcher's devices, AudioPlayer, NetLogic and
    // inputManager members.
    engine::lua::RegisterEngineUi();
    RegisterShellDevices();
    RegisterShellAudio();
    RegisterShellNet();
    RegisterShellInput();
    if (engine::reflect::Registry::Global().Has<Launcher>()) return;

    // The services are held by weak handle, so a script that kept one past the boot component's end
    // is refused ("attempt to use a destroyed ...") instead of reaching freed memory.
    engine::lua::Class<Launcher, engine::Behaviour>("Launcher")
        .PrebuiltMembers()
        .Doc("The boot component and the shell's service registry: Launcher.Instance and its fields.")
        .Static("Instance", &Launcher::Instance)
        .Doc("The boot component of the run.")
        .Static("inputManager", &Launcher::inputManager)
        .Static("mainVersion", &Launcher::mainVersion)
        .Doc("\"1\": the request queue's log lines name each request with \"_v\" and this.")
        .Static("NetLogic", &Launcher::NetLogic)
        .Doc("The request queue to the game server.")
        .Field("UI", &Launcher::UI)
        .Field("BaseCanvas", &Launcher::BaseCanvas)
        .Field("PopCanvas", &Launcher::PopCanvas)
        .Field("LoadingCanvas", &Launcher::LoadingCanvas)
        .Field("BlockCanvas", &Launcher::BlockCanvas)
        .Field("FakeAdsCanvas", &Launcher::FakeAdsCanvas)
        .Field("DebugConsole", &Launcher::DebugConsole)
        .Field("FPSCanvas", &Launcher::FPSCanvas)
        .Field("loadingFillBar", &Launcher::loadingFillBar)
        .Field("LocalNetData", &Launcher::LocalNetData)
        .Field("AudioPlayer", &Launcher::AudioPlayer)
        .Field("ConfigData", &Launcher::ConfigData)
        .Doc("The text of the member \"result\" of the server's answer to /game/config.")
        .Field("UserLocalData", &Launcher::UserLocalData)
        .Doc("The whole answer text of /game/message.")
        .Field("_LuaFuncDevicesEvent", &Launcher::_LuaFuncDevicesEvent)
        .Doc("The scripts' DevicesEvent, through which host events arrive; nil until the scripts take over.")
        .Property(
            "devices", [](Launcher& l) { return l.devices.Get(); },
            [](Launcher& l, BaseDevices* d) { l.devices = d; })
        .Doc("The device bridge: AndroidDevices, or FakeDevices without a host.")
        .Property("curKey", &CurKey, &SetCurKey)
        .Doc("The asset key being preloaded, or waiting to be; nil when none.")
        .Property("preloadQueue", &PreloadQueue, &SetPreloadQueue)
        .Doc("The keys waiting for preload, bottom of the stack first: the last is preloaded next.")
        .Field("addressTask", &Launcher::addressTask)
        .Doc("Foreground asset operations in flight; preloads wait while it is above 0.")
        .Field("serverErrorPanel", &Launcher::serverErrorPanel);
}
