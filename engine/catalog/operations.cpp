/*
 * Carries an operation from New to Finish and holds work back until the catalogs are read.
 * Callbacks may call back into these objects, so flags are set and lists moved out before anything
 * runs. Instances point weakly to their operations, so tracking one does not keep it alive.
 */
#include "engine/catalog/operations.h"

#include "engine/catalog/catalog_queue.h"
#include "engine/core/errors.h"
#include "engine/core/log.h"

namespace engine::catalog {

Operations::Operations(CatalogQueue& queue, std::function<void()> startInit)
    : queue_(queue), startInit_(std::move(startInit)) {}

std::shared_ptr<detail::OpState> Operations::New(std::string what) {
    auto s = std::make_shared<detail::OpState>();
    s->id = nextOp_++;
    s->what = std::move(what);
    return s;
}

void Operations::Finish(const std::shared_ptr<detail::OpState>& op, bool ok, const std::string& error,
                        bool logIt) {
    if (op->done) return;
    op->done = true;
    op->progress = 1;
    op->status = ok ? AsyncStatus::Succeeded : AsyncStatus::Failed;
    op->error = error;
    if (!ok && logIt) log::Error("catalog: " + op->what + " failed: " + error);
    // `done` is already set, so a Finally added by a callback runs at once, ahead of those taken
    // here.
    auto finally = std::move(op->finally);
    op->finally.clear();
    if (op->released) {
        // Release on a running operation only marked it, so its holdings are given back here.
        if (auto fn = std::move(op->onRelease)) fn();
        op->onRelease = nullptr;
    } else {
        auto callbacks = std::move(op->callbacks);
        op->callbacks.clear();
        AsyncOperationHandle h(op);
        // Checked before each call, as a callback may release the operation and silence the rest.
        for (auto& cb : callbacks)
            if (!op->released) Guarded("catalog completion (" + op->what + ")", [&] { cb(h); });
    }
    for (auto& fn : finally) Guarded("catalog (" + op->what + ")", fn);
}

void Operations::WhenInitialised(std::function<void()> fn) {
    if (!initStarted_) {
        // Set first, so a nested call from startInit_ does not start it twice.
        initStarted_ = true;
        startInit_();
    }
    if (!initialised_) return initWaiters_.push_back(std::move(fn));
    // Reading the catalogs again may begin before this runs; then it waits for that.
    queue_.Post([this, fn = std::move(fn)]() mutable {
        if (initialised_)
            fn();
        else
            initWaiters_.push_back(std::move(fn));
    });
}

void Operations::Initialised() {
    initialised_ = true;
    auto waiters = std::move(initWaiters_);
    initWaiters_.clear();
    for (auto& w : waiters) Guarded("catalog", w);
}

std::shared_ptr<detail::OpState> Operations::TrackedBy(std::uint64_t instance) {
    auto it = instances_.find(instance);
    if (it == instances_.end()) return nullptr;
    auto op = it->second.lock();
    if (!op || op->released) {
        instances_.erase(it);
        return nullptr;
    }
    return op;
}

std::function<void()> Operations::Untracker(std::uint64_t instance) {
    // The weak pointer expires with life_, a member, so `this` is not touched after destruction.
    return [this, instance, alive = std::weak_ptr<int>(life_)] {
        if (!alive.expired()) instances_.erase(instance);
    };
}

}  // namespace engine::catalog
