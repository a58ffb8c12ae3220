// The HTTP client's network thread: it owns the curl multi handle and every transfer in flight, waits on
// their sockets (woken when the main thread hands over a request or a cancel) and leaves each outcome as
// plain data for the main thread to collect. No callback of a caller ever runs here.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/http/http_client.h"
#include "engine/http/transfer.h"

namespace engine::http {

class HttpClient::NetThread {
public:
    NetThread();
    // Stops and joins the thread; transfers still running are abandoned, and no outcome follows.
    ~NetThread();
    NetThread(const NetThread&) = delete;
    NetThread& operator=(const NetThread&) = delete;

    void Submit(std::unique_ptr<Transfer> transfer);
    void Cancel(RequestId id);
    // Appends the outcomes that arrived since the last call.
    void Take(std::deque<Finished>& out);
    // Waits up to `max` for an outcome to arrive; true when one is there.
    bool WaitForOutcome(std::chrono::milliseconds max);
    // Outcomes ever delivered: lets a waiter notice a new one without the lock.
    std::uint64_t Delivered() const { return delivered_.load(std::memory_order_acquire); }

private:
    void Run();
    void Start(std::unique_ptr<Transfer> t);
    void Drop(RequestId id);
    void Collect();
    void Deliver(RequestId id, Response response);
    void Recycle(CURL* easy);

    CURLM* multi_ = nullptr;

    // Shared with the main thread, under mu_.
    std::mutex mu_;
    std::condition_variable arrived_;
    std::vector<std::unique_ptr<Transfer>> incoming_;
    std::vector<RequestId> cancels_;
    std::deque<Finished> outcomes_;
    bool stop_ = false;
    std::atomic<bool> hasWork_{false};  // incoming_ or cancels_ not empty, or stop_
    std::atomic<std::uint64_t> delivered_{0};
    std::atomic<bool> spinning_{false};  // the thread looks for work before it sleeps

    // The network thread's own.
    std::unordered_map<RequestId, std::unique_ptr<Transfer>> running_;
    static constexpr std::size_t kIdleHandles = 4;
    std::vector<CURL*> idle_;  // easy handles of finished requests, reset, for later ones

    std::thread thread_;
};

}  // namespace engine::http
