// A few worker threads for the catalog's reading, hashing and decoding. Jobs with a higher priority run
// first; jobs of equal priority run in submission order. Workers never see an engine object that anything
// else can reach: they hand plain data (or a fresh, unpublished asset) back through the catalog's queue.
// A job that throws ends only itself: its failure handler gets the exception (on the worker), and the
// worker goes on with the next job.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

#include "engine/core/errors.h"

namespace engine::catalog {

class WorkerPool {
public:
    explicit WorkerPool(int threads) {
        for (int i = 0; i < (threads < 1 ? 1 : threads); ++i) threads_.emplace_back([this] { Run(); });
    }
    // Finishes the job each worker is running; queued jobs are dropped.
    ~WorkerPool() {
        {
            std::lock_guard lock(mu_);
            stop_ = true;
        }
        cv_.notify_all();
        for (auto& t : threads_) t.join();
    }
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    using Failure = std::function<void(std::exception_ptr)>;

    // `failed` runs, on the worker, when the job throws; without one the exception is logged.
    void Submit(std::function<void()> job, Failure failed = {}, int priority = 0) {
        {
            std::lock_guard lock(mu_);
            jobs_.push(Job{priority, seq_++, std::move(job), std::move(failed)});
        }
        cv_.notify_one();
    }

private:
    struct Job {
        int priority = 0;
        std::uint64_t seq = 0;
        std::function<void()> fn;
        Failure failed;
        bool operator<(const Job& o) const {
            return priority != o.priority ? priority < o.priority : seq > o.seq;
        }
    };
    void Run() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mu_);
                cv_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
                if (stop_) return;
                job = std::move(const_cast<Job&>(jobs_.top()));
                jobs_.pop();
            }
            try {
                job.fn();
            } catch (...) {
                auto e = std::current_exception();
                if (job.failed)
                    Guarded("catalog worker failure handler", [&] { job.failed(e); });
                else
                    ReportException("catalog worker", e);
            }
        }
    }

    std::mutex mu_;
    std::condition_variable cv_;
    std::priority_queue<Job> jobs_;
    std::uint64_t seq_ = 0;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace engine::catalog
