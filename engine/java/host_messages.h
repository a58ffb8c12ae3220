// Messages from the host application to the game: an object name, a method name and one string.
// The host may send from any of its threads; the message waits in the process's inbox and is
// delivered on the main thread, in frame step 2, to every component of the named object that has a
// handler registered under that method name.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/subsystem.h"

namespace engine::java {

struct HostMessage {
    std::string object;
    std::string method;
    std::string text;
};

// Safe from any thread. There is one inbox per process, because the host's native entry is static.
void PostHostMessage(HostMessage message);
// Messages waiting for delivery.
std::size_t PendingHostMessages();

// Mixed into a component that receives host messages. Handlers are looked up by the method name the
// host addresses, so the name is part of the contract with the host and spelled exactly.
class HostMessageReceiver {
public:
    using Handler = std::function<void(const std::string& text)>;
    virtual ~HostMessageReceiver() = default;

    void OnHostMessage(std::string method, Handler handler) {
        handlers_.emplace_back(std::move(method), std::move(handler));
    }
    // Runs the handler for `method`; false when there is none.
    bool ReceiveHostMessage(const std::string& method, const std::string& text) const;

private:
    std::vector<std::pair<std::string, Handler>> handlers_;
};

// Drains the inbox in Poll (frame step 2). The app adds one to the engine; tests may call Deliver.
class HostMessageDispatcher : public Subsystem {
public:
    void Poll() override { Deliver(); }
    // Delivers what was posted before the call and returns how many messages found a receiver. A
    // message for an object that is missing or inactive, or a method nobody handles, is logged (by
    // name only: the text may carry user data) and dropped; a handler's exception is logged and the
    // next message is delivered as usual.
    std::size_t Deliver();
};

}  // namespace engine::java
