/*
 * Carries jobs to the worker pool and callbacks back to the main thread. Work counts a job in
 * working_ before submitting it, and the job's end, normal or by exception, counts it out again;
 * Post fills posted_, which Drain empties. One mutex guards posted_, stopped_ and working_, and
 * one condition variable wakes both Wait and WaitIdle.
 */
#include "engine/catalog/catalog_queue.h"

#include "engine/catalog/worker_pool.h"
#include "engine/core/errors.h"
#include "engine/core/log.h"

namespace engine::catalog {

CatalogQueue::CatalogQueue(int workers) : pool_(std::make_unique<WorkerPool>(workers)) {}

CatalogQueue::~CatalogQueue() {
    Stop();
}

void CatalogQueue::Post(std::function<void()> fn) {
    {
        std::lock_guard lock(mu_);
        if (stopped_) return;
        posted_.push_back(std::move(fn));
    }
    cv_.notify_all();
}

void CatalogQueue::Work(std::function<void()> job, std::function<void(const std::string& why)> failed) {
    if (!pool_) return;  // stopped
    {
        std::lock_guard lock(mu_);
        ++working_;
    }
    auto ended = [this] {
        {
            std::lock_guard lock(mu_);
            --working_;
        }
        cv_.notify_all();
    };
    pool_->Submit(
        [job = std::move(job), ended] {
            job();
            ended();
        },
        [this, failed = std::move(failed), ended](std::exception_ptr e) {
            std::string why = DescribeException(e);
            log::Error("catalog: a worker job failed: " + why);
            // Posted before ended() lowers the count, so once WaitIdle returns true the failure
            // callback is already waiting for Drain.
            if (failed) Post([failed, why] { failed(why); });
            ended();
        });
}

bool CatalogQueue::WaitIdle(std::chrono::milliseconds max) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, max, [this] { return working_ == 0; });
}

void CatalogQueue::Drain() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(mu_);
        batch.swap(posted_);
    }
    // Runs without mu_ held, so a callback may itself call Post; what it posts waits for the next
    // Drain.
    for (auto& fn : batch) Guarded("catalog", fn);
}

bool CatalogQueue::HasPosted() {
    std::lock_guard lock(mu_);
    return !posted_.empty();
}

void CatalogQueue::Wait(std::chrono::milliseconds max, const std::function<bool()>& ready) {
    std::unique_lock lock(mu_);
    cv_.wait_for(lock, max, [&] { return !posted_.empty() || (ready && ready()); });
}

void CatalogQueue::Stop() {
    // Joined before mu_ is taken, since a job still running needs mu_ to post and to end.
    pool_.reset();  // joins the workers
    std::lock_guard lock(mu_);
    stopped_ = true;
    posted_.clear();
}

}  // namespace engine::catalog
