/*
 * Carries host messages to component handlers: posting threads append to one mutex-guarded list,
 * and Deliver takes the whole list and offers each message, in posting order, to the receivers on
 * the named object. The lock covers only the append, the size read or the swap. Handlers therefore
 * run without it and may post again; such messages wait for the next Deliver.
 */
#include "engine/java/host_messages.h"

#include <exception>
#include <mutex>
#include <typeinfo>

#include "engine/core/game_object.h"
#include "engine/core/log.h"

namespace engine::java {

namespace {

struct Inbox {
    std::mutex mu;
    std::vector<HostMessage> pending;
};

// Never destroyed: host threads may still post while the process runs its exit handlers.
Inbox& TheInbox() {
    static Inbox* inbox = new Inbox;
    return *inbox;
}

bool DeliverOne(const HostMessage& m) {
    GameObject* go = GameObject::Find(m.object);
    if (!go) {
        log::Warning("host message " + m.object + "." + m.method + ": no active object of that name");
        return false;
    }
    bool handled = false;
    // A handler may add or remove components, so walk a snapshot of the receivers.
    std::vector<Ref<Component>> receivers;
    for (auto& c : go->components())
        if (dynamic_cast<HostMessageReceiver*>(c.get())) receivers.emplace_back(c.get());
    for (auto& ref : receivers) {
        // An earlier handler of the same message may have removed this component, so it is checked
        // again just before use.
        Component* c = ref.Get();
        if (!c || c->IsMarkedForDestroy()) continue;
        try {
            // The |= does not short-circuit, so later receivers still get the message after one
            // has handled it.
            handled |= dynamic_cast<HostMessageReceiver*>(c)->ReceiveHostMessage(m.method, m.text);
        } catch (const std::exception& ex) {
            // A handler that throws was still found, so the message counts as delivered and the
            // "no receiver" warning is skipped.
            handled = true;
            log::Error("host message " + m.object + "." + m.method + ": " + typeid(ex).name() + ": " +
                       ex.what());
        }
    }
    if (!handled) log::Warning("host message " + m.object + "." + m.method + ": no receiver for that method");
    return handled;
}

}  // namespace

void PostHostMessage(HostMessage message) {
    Inbox& in = TheInbox();
    std::lock_guard lock(in.mu);
    in.pending.push_back(std::move(message));
}

std::size_t PendingHostMessages() {
    Inbox& in = TheInbox();
    std::lock_guard lock(in.mu);
    return in.pending.size();
}

// The first registration of a name wins and later duplicates are not reached; an empty handler
// still counts as found.
bool HostMessageReceiver::ReceiveHostMessage(const std::string& method, const std::string& text) const {
    for (auto& [name, handler] : handlers_) {
        if (name != method) continue;
        if (handler) handler(text);
        return true;
    }
    return false;
}

std::size_t HostMessageDispatcher::Deliver() {
    std::vector<HostMessage> batch;
    {
        Inbox& in = TheInbox();
        std::lock_guard lock(in.mu);
        batch.swap(in.pending);
    }
    std::size_t delivered = 0;
    for (auto& m : batch)
        if (DeliverOne(m)) ++delivered;
    return delivered;
}

}  // namespace engine::java
