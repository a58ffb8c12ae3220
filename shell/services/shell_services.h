// ShellServices: what the shell's modules reach of one another while the game runs: the device
// bridge, the request queue, the canned-response store, the scripts' handler for host events, the
// asset helpers' load state and the input manager. The boot component creates or is given every one of them and implements
// this interface; the modules it boots (net, devices, assets) see only this, so each of them builds
// and is tested without the boot, against services of the test's own.
//
// Lifetime: the accessors hand out what is there at the moment of the call, for use within that
// call; nothing they return is kept across a frame. A services object that is destroyed stops being
// current, so Current() never names one that is gone.
#pragma once

#include <cstdint>
#include <stack>
#include <string>

#include "shell/script/callbacks.h"

namespace engine {
class GameObject;
}
class BaseDevices;
class InputManager;
class LocalNetData;
class NetLogic;

// The asset helpers' bookkeeping. It lives where the scripts read and write it (on the boot
// component), so the helpers get it as references.
struct AssetLoadState {
    int& addressTask;                       // foreground asset operations in flight
    std::string& curKey;                    // the key being preloaded, or waiting to be; empty when none
    std::stack<std::string>& preloadQueue;  // keys waiting for preload, last in first out
};

class ShellServices {
public:
    // The services of the running boot: set when the boot component is created, cleared when it
    // goes. Null before, and in code that runs without a boot.
    static ShellServices* Current() { return current_; }

    // The version that the request queue appends to request names in its log lines; scripts may set it.
    static inline std::string mainVersion = "1";

    ShellServices();
    virtual ~ShellServices();
    ShellServices(const ShellServices&) = delete;
    ShellServices& operator=(const ShellServices&) = delete;

    // The device bridge, once the boot has added it (it is listed within the same step); null before,
    // and once it is gone.
    virtual BaseDevices* DeviceBridge() = 0;
    // The request queue, once the boot has made it; null before.
    virtual NetLogic* RequestQueue() = 0;
    // The canned-response store of the start scene; null when the scene has none.
    virtual LocalNetData* CannedResponses() = 0;
    // The layer that holds the simulated host's advert and profile panels; null when there is none.
    virtual engine::GameObject* SimulatedHostLayer() = 0;
    // The scripts' DevicesEvent: empty until the scripts take over, and when they define none.
    virtual const ACTION_STRING& HostEventHandler() = 0;
    virtual AssetLoadState AssetLoads() = 0;
    // The input manager, once the boot has made it; null before, and once it is gone. The level
    // picking reads its pointer source.
    virtual InputManager* Input() = 0;

    // Never the same for two services objects, even when one takes the other's memory: work started
    // for one boot checks this before it finishes for whichever boot is current by then.
    std::uint64_t Serial() const { return serial_; }

protected:
    // Makes these the current services; the last one published wins, as the boot component's
    // Instance does.
    void Publish();
    // Stops being current, if these are.
    void Withdraw();

private:
    static inline ShellServices* current_ = nullptr;
    std::uint64_t serial_;
};

// The current services' device bridge, for code that cannot work without one. Throws
// std::logic_error saying that `user` needs it when there are no services or no bridge yet.
BaseDevices& RequireDeviceBridge(const std::string& user);
