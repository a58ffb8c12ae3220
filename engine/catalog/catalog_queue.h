// Where the catalog's work runs: jobs on the worker pool, and the results they post back to the main
// thread, where Drain runs them during the catalog's Poll. A job that throws is reported as its own
// failure on the main thread, so the operation waiting for it fails instead of waiting forever.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine::catalog {

class WorkerPool;

class CatalogQueue {
public:
    explicit CatalogQueue(int workers);
    ~CatalogQueue();
    CatalogQueue(const CatalogQueue&) = delete;
    CatalogQueue& operator=(const CatalogQueue&) = delete;

    // Runs `fn` on the main thread at the next Drain. From any thread.
    void Post(std::function<void()> fn);
    // Runs `job` on a worker. When it throws, the error is logged and `failed` runs on the main thread
    // with the exception's description.
    void Work(std::function<void()> job, std::function<void(const std::string& why)> failed);
    // Main thread: runs what was posted since the last call.
    void Drain();
    bool HasPosted();
    // Blocks up to `max` until something is posted or `ready` holds.
    void Wait(std::chrono::milliseconds max, const std::function<bool()>& ready);
    // Blocks up to `max` until no job is queued or running. True when none is.
    bool WaitIdle(std::chrono::milliseconds max);
    // Finishes the job each worker is running and drops the rest, and what was posted; nothing runs
    // after this.
    void Stop();

private:
    std::mutex mu_;
    std::condition_variable cv_;
    std::vector<std::function<void()>> posted_;
    bool stopped_ = false;
    int working_ = 0;  // jobs handed to the workers that have not ended
    std::unique_ptr<WorkerPool> pool_;
};

}  // namespace engine::catalog
