// AsyncOperationHandle: the handle of one asynchronous catalog operation (a load, a scene load, an
// instantiation, a download). It tells whether the operation is still valid, its status and result, calls
// completion callbacks on the main thread, and is reference counted: Release gives back what the operation
// holds once the count reaches zero, and from then on every copy of the handle reads as invalid.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/coroutine.h"
#include "engine/core/object.h"

namespace engine {
class Scene;
}

namespace engine::catalog {

enum class AsyncStatus { None, Succeeded, Failed };

class AsyncOperationHandle;
using CompletionCallback = std::function<void(AsyncOperationHandle)>;

namespace detail {
struct OpState {
    std::uint64_t id = 0;
    std::string what;  // "load text/hello", for logs
    AsyncStatus status = AsyncStatus::None;
    bool done = false;
    bool released = false;
    int refs = 1;
    std::string error;
    Ref<Object> result;
    std::vector<Ref<Object>> results;
    Scene* scene = nullptr;
    int sceneHandle = 0;
    std::int64_t size = 0;
    float progress = 0;
    std::vector<CompletionCallback> callbacks;
    // Run when the operation ends, released first or not (see Finally).
    std::vector<std::function<void()>> finally;
    // Gives back what the operation holds (asset references, the instance); run once, on release.
    std::function<void()> onRelease;
    // Scene loads made with activation off: puts the scene in place.
    std::function<void()> activate;
};
}  // namespace detail

class AsyncOperationHandle {
public:
    AsyncOperationHandle() = default;
    explicit AsyncOperationHandle(std::shared_ptr<detail::OpState> s) : s_(std::move(s)) {}

    // The operation exists and has not been released.
    bool IsValid() const { return s_ && !s_->released; }
    bool IsDone() const { return s_ && s_->done; }
    AsyncStatus Status() const { return s_ ? s_->status : AsyncStatus::None; }
    // Why the operation failed ("" when it did not).
    std::string Error() const { return s_ ? s_->error : std::string(); }
    float PercentComplete() const { return s_ ? (s_->done ? 1.f : s_->progress) : 0.f; }

    // The loaded asset, or the new instance; null while running, after a failure, or once released.
    Object* Result() const { return IsValid() ? s_->result.Get() : nullptr; }
    template <class T>
    T* Result() const {
        return dynamic_cast<T*>(Result());
    }
    // Every asset of a multi-asset load, in catalog order.
    std::vector<Object*> Results() const;
    // The scene of a scene load (null before it is in place).
    Scene* SceneResult() const;
    // Download-size queries: the bytes not yet in the cache.
    std::int64_t DownloadSize() const { return s_ ? s_->size : 0; }

    // Runs `cb` on the main thread when the operation has finished, successfully or not: at once when it
    // already has. Nothing runs for a handle that was released first.
    void Completed(CompletionCallback cb) const;
    // Runs `fn` on the main thread when the operation has ended, whatever its outcome and whether or not
    // its handle was released before (at once when it has ended already), after its completion
    // callbacks. For bookkeeping that must not hang on what the holders of the handle do with it.
    void Finally(std::function<void()> fn) const;
    // Scene loads started with activation off: puts the loaded scene in place (once).
    void ActivateScene() const;

    void Acquire() const {
        if (IsValid()) ++s_->refs;
    }
    // Drops one reference; at zero the operation gives back what it holds. Releasing an invalid handle
    // does nothing.
    void Release() const;
    int ReferenceCount() const { return IsValid() ? s_->refs : 0; }

    std::uint64_t id() const { return s_ ? s_->id : 0; }
    const std::shared_ptr<detail::OpState>& state() const { return s_; }
    friend bool operator==(const AsyncOperationHandle& a, const AsyncOperationHandle& b) {
        return a.s_ == b.s_;
    }

    // A timed sequence can wait for the operation: co_await handle.
    WaitUntil operator co_await() const {
        auto s = s_;
        return WaitUntil([s] { return !s || s->done || s->released; });
    }

private:
    std::shared_ptr<detail::OpState> s_;
};

}  // namespace engine::catalog
