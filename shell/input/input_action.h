// A listener of the input manager: a no-argument callback plus the identity that makes it "the same
// listener" when it is added again or removed. Callbacks cannot be compared, so the caller names what
// stands behind one: the script function it wraps (its Lua identity), or the object it calls back.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <utility>

#include "shell/script/callbacks.h"

class InputAction {
public:
    InputAction() = default;
    // `identity` must not be null when `call` is set: a listener nobody can name could never be removed.
    InputAction(ACTION call, const void* identity)
        : call_(std::move(call)), identity_(reinterpret_cast<std::uintptr_t>(identity)) {
        if (call_ && !identity) throw std::invalid_argument("an input listener needs an identity");
    }
    // A plain function is its own identity.
    InputAction(void (*fn)()) : call_(fn), identity_(reinterpret_cast<std::uintptr_t>(fn)) {}

    void operator()() const { call_(); }
    explicit operator bool() const { return static_cast<bool>(call_); }
    std::uintptr_t identity() const { return identity_; }

    friend bool operator==(const InputAction& a, const InputAction& b) { return a.identity_ == b.identity_; }

private:
    ACTION call_;
    std::uintptr_t identity_ = 0;
};
