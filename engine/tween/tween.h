// Tween: the handle of one running tween, returned by every TweenManager start call. A handle to a tween
// that has ended (or to a manager that is gone) does nothing and reads as inactive.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/tween/ease.h"

namespace engine {

class TweenManager;

class Tween {
public:
    Tween() = default;

    // Running: started, not yet ended, killed or completed.
    bool active() const;
    explicit operator bool() const { return active(); }

    // Appends a callback run when the tween reaches its end value (after the callbacks attached before).
    // A tween that is killed without completing, or whose target is destroyed, runs none.
    Tween& OnComplete(std::function<void()> fn);
    Tween& SetEase(Ease ease);

    // Ends the tween; with `complete` its end value is set and its callbacks run first.
    void Kill(bool complete = false);
    void Complete() { Kill(true); }

    std::uint64_t id() const { return id_; }

private:
    friend class TweenManager;
    Tween(std::shared_ptr<TweenManager*> owner, std::uint64_t id) : owner_(std::move(owner)), id_(id) {}
    TweenManager* manager() const { return owner_ ? *owner_ : nullptr; }

    std::shared_ptr<TweenManager*> owner_;
    std::uint64_t id_ = 0;
};

}  // namespace engine
