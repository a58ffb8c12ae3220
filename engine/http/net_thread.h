// The HTTP client's network thread: it owns the curl multi handle and every transfer in flight, waits on
// their sockets (woken when the main thread hands over a request or a cancel) and leaves each outcome as
// plain data for the main thread to collect. No callback of a caller ever runs here.
//
// The multi handle is driven by whoever holds `drive_`: the thread, between frames; the main thread while
// it waits for an outcome (Wait), and when it starts or cancels a request while the thread is not using
// the handle. The thread takes the handle back only once the main thread has left it alone for a moment
// (kHandBack). A headless loop that sends and waits therefore meets its answer on its own thread, with no
// wake-up of another thread on the way, as a plain blocking request would; a frame loop, which never
// waits, has its transfers moved on by the thread.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <condition_variable>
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
    // The thread itself starts with the first request.
    NetThread();
    // Stops and joins the thread; transfers still running are abandoned, and no outcome follows.
    ~NetThread();
    NetThread(const NetThread&) = delete;
    NetThread& operator=(const NetThread&) = delete;

    // The calls below come from the main thread only.
    void Submit(std::unique_ptr<Transfer> transfer);
    void Cancel(RequestId id);
    // Appends the outcomes that arrived since the last call.
    void Take(std::vector<Finished>& out);
    // Waits up to `max` for an outcome, moving the transfers on itself meanwhile; true when one is there.
    bool WaitForOutcome(std::chrono::milliseconds max);

private:
    void StartThread();
    void Run();
    // The thread's share: it sleeps while the main thread drives, and for kHandBack after.
    void StandAside(std::unique_lock<std::mutex>& drive);
    // One round with `drive_` held: queued cancels and requests, then curl's work, then the outcomes.
    void Step();
    // The queued cancels and requests only; true when there were any.
    bool StartQueued();
    void Start(std::unique_ptr<Transfer> t);
    void Drop(RequestId id);
    void Collect();
    void Deliver(RequestId id, Response response);
    void Recycle(CURL* easy);
    bool HasOutcome();

    CURLM* multi_ = nullptr;
    // Whoever holds it may use multi_, running_ and idle_.
    std::mutex drive_;

    // Shared between the threads, under mu_.
    std::mutex mu_;
    std::condition_variable mainDone_;  // wakes the standing-aside thread at shutdown
    std::vector<std::unique_ptr<Transfer>> incoming_;
    std::vector<RequestId> cancels_;
    std::vector<Finished> outcomes_;
    bool mainWants_ = false;  // the main thread is waiting for the handle, or driving it
    std::chrono::steady_clock::time_point mainLeft_{};  // when it last gave the handle back
    bool threadDrives_ = false;  // the thread holds the handle, or is about to, and may be in its wait
    bool stop_ = false;

    // Under drive_.
    std::unordered_map<RequestId, std::unique_ptr<Transfer>> running_;
    static constexpr std::size_t kIdleHandles = 4;
    std::vector<CURL*> idle_;  // easy handles of finished requests, reset, for later ones

    std::thread thread_;
};

}  // namespace engine::http
