// Work that finishes on a worker thread posts its completion here; the engine drains the queue on
// the main thread in frame step 2, so no callback of the shell ever runs on another thread.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace engine {

class MainThreadQueue {
public:
    // Safe from any thread.
    void Post(std::function<void()> fn) {
        std::lock_guard lock(mu_);
        pending_.push_back(std::move(fn));
    }
    // Runs what was posted before the call; work posted while draining waits for the next drain.
    // Returns how many ran. An exception that escapes an item is logged at error level (as a
    // "completion callback") and the next item runs.
    std::size_t Drain() {
        std::vector<std::function<void()>> batch;
        {
            std::lock_guard lock(mu_);
            batch.swap(pending_);
        }
        std::size_t n = 0;
        for (auto& fn : batch) {
            ++n;
            RunGuarded(fn);
        }
        return n;
    }
    bool Empty() const {
        std::lock_guard lock(mu_);
        return pending_.empty();
    }

private:
    static void RunGuarded(std::function<void()>& fn);
    mutable std::mutex mu_;
    std::vector<std::function<void()>> pending_;
};

}  // namespace engine
