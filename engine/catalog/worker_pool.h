// A few worker threads for the catalog's reading, hashing and decoding. Jobs with a higher priority run
// first; jobs of equal priority run in submission order. Workers never see an engine object that anything
// else can reach: they hand plain data (or a fresh, unpublished asset) back through the catalog's queue.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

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

    void Submit(std::function<void()> job, int priority = 0) {
        {
            std::lock_guard lock(mu_);
            jobs_.push(Job{priority, seq_++, std::move(job)});
        }
        cv_.notify_one();
    }

private:
    struct Job {
        int priority;
        std::uint64_t seq;
        std::function<void()> fn;
        bool operator<(const Job& o) const {
            return priority != o.priority ? priority < o.priority : seq > o.seq;
        }
    };
    void Run() {
        for (;;) {
            std::function<void()> fn;
            {
                std::unique_lock lock(mu_);
                cv_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
                if (stop_) return;
                fn = std::move(const_cast<Job&>(jobs_.top()).fn);
                jobs_.pop();
            }
            fn();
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
