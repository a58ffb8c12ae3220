#include "engine/http/net_thread.h"

#include <pthread.h>

#include <stdexcept>

namespace engine::http {
namespace {

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw std::runtime_error("curl_global_init failed");
    });
}

// The longest the thread sleeps with nothing to do; curl's own timers wake it earlier.
constexpr int kIdleWaitMs = 1000;

// How long the main thread must have left the handle alone before the thread takes it back. A loop that
// sends and waits comes back well within it; a frame loop never takes the handle for longer.
constexpr auto kHandBack = std::chrono::milliseconds(2);

}  // namespace

HttpClient::NetThread::NetThread() {
    GlobalInit();
    multi_ = curl_multi_init();
    if (!multi_) throw std::runtime_error("curl_multi_init failed");
}

HttpClient::NetThread::~NetThread() {
    if (thread_.joinable()) {
        {
            std::lock_guard lock(mu_);
            stop_ = true;
        }
        mainDone_.notify_all();
        curl_multi_wakeup(multi_);
        thread_.join();
    }
    curl_multi_cleanup(multi_);
}

// The thread starts with the first request rather than with the client, which is made at start-up
// while other threads are not welcome (a library being loaded holds up every thread start).
void HttpClient::NetThread::StartThread() {
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
}

void HttpClient::NetThread::Submit(std::unique_ptr<Transfer> transfer) {
    StartThread();
    // While the thread is not using the handle, the request goes out at once from here.
    if (std::unique_lock drive(drive_, std::try_to_lock); drive) {
        Start(std::move(transfer));
        int running = 0;
        curl_multi_perform(multi_, &running);
        Collect();
        return;
    }
    {
        std::lock_guard lock(mu_);
        incoming_.push_back(std::move(transfer));
    }
    curl_multi_wakeup(multi_);
}

void HttpClient::NetThread::Cancel(RequestId id) {
    {
        std::lock_guard lock(mu_);
        for (auto it = incoming_.begin(); it != incoming_.end(); ++it) {
            if ((*it)->id() == id) {
                incoming_.erase(it);  // never started: nothing on disk or on the wire to undo
                return;
            }
        }
        cancels_.push_back(id);
    }
    if (std::unique_lock drive(drive_, std::try_to_lock); drive) return Step();
    curl_multi_wakeup(multi_);
}

void HttpClient::NetThread::Take(std::vector<Finished>& out) {
    std::lock_guard lock(mu_);
    if (out.empty()) {
        out.swap(outcomes_);
        return;
    }
    for (auto& f : outcomes_) out.push_back(std::move(f));
    outcomes_.clear();
}

bool HttpClient::NetThread::HasOutcome() {
    std::lock_guard lock(mu_);
    return !outcomes_.empty();
}

bool HttpClient::NetThread::WaitForOutcome(std::chrono::milliseconds max) {
    if (HasOutcome()) return true;
    auto until = std::chrono::steady_clock::now() + max;
    bool threadDrives = false;
    {
        std::lock_guard lock(mu_);
        mainWants_ = true;
        threadDrives = threadDrives_;
    }
    // The thread gives the handle up when its wait ends; this makes it end now.
    if (threadDrives) curl_multi_wakeup(multi_);
    bool got = false;
    {
        std::lock_guard drive(drive_);
        // Whatever waited for the handle (a request handed over while the thread held it) starts first;
        // otherwise the wait comes before curl looks at the sockets, which a request just sent leaves
        // empty.
        if (StartQueued()) Step();
        got = HasOutcome();
        while (!got) {
            auto now = std::chrono::steady_clock::now();
            if (now >= until) break;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
            curl_multi_poll(multi_, nullptr, 0, static_cast<int>(std::max<long long>(left, 1)), nullptr);
            Step();
            got = HasOutcome();
        }
    }
    {
        std::lock_guard lock(mu_);
        mainWants_ = false;
        mainLeft_ = std::chrono::steady_clock::now();
    }
    return got;
}

bool HttpClient::NetThread::StartQueued() {
    std::vector<std::unique_ptr<Transfer>> incoming;
    std::vector<RequestId> cancels;
    {
        std::lock_guard lock(mu_);
        incoming.swap(incoming_);
        cancels.swap(cancels_);
    }
    // Cancels first: one of them may be for an older request writing the same file as a new one.
    for (RequestId id : cancels) Drop(id);
    for (auto& t : incoming) Start(std::move(t));
    return !incoming.empty() || !cancels.empty();
}

void HttpClient::NetThread::Step() {
    StartQueued();
    int running = 0;
    curl_multi_perform(multi_, &running);
    Collect();
}

void HttpClient::NetThread::Run() {
    pthread_setname_np(pthread_self(), "vok-http");  // for debuggers and profilers
    std::unique_lock drive(drive_);
    for (;;) {
        StandAside(drive);
        {
            std::lock_guard lock(mu_);
            if (stop_) break;
        }
        Step();
        curl_multi_poll(multi_, nullptr, 0, kIdleWaitMs, nullptr);
    }
    for (auto& [id, t] : running_) {
        curl_multi_remove_handle(multi_, t->easy());
        t->Abandon();
        curl_easy_cleanup(t->Release());
    }
    running_.clear();
    for (CURL* e : idle_) curl_easy_cleanup(e);
    idle_.clear();
}

void HttpClient::NetThread::StandAside(std::unique_lock<std::mutex>& drive) {
    std::unique_lock lock(mu_);
    auto mainBusy = [this] {
        return !stop_ && (mainWants_ || std::chrono::steady_clock::now() < mainLeft_ + kHandBack);
    };
    // Checked with the handle held, so the main thread cannot have come back unseen. While it drives, the
    // thread looks again every kHandBack rather than being told: a loop that waits often would otherwise
    // wake it each time.
    while (mainBusy()) {
        threadDrives_ = false;
        drive.unlock();
        do mainDone_.wait_for(lock, kHandBack);
        while (mainBusy());
        lock.unlock();
        drive.lock();
        lock.lock();
    }
    threadDrives_ = true;
}

void HttpClient::NetThread::Start(std::unique_ptr<Transfer> t) {
    CURL* e = nullptr;
    if (!idle_.empty()) {
        e = idle_.back();
        idle_.pop_back();
    } else {
        e = curl_easy_init();
    }
    Response failed;
    failed.result = Result::DataProcessingError;
    failed.failure = Failure::BadRequest;
    if (!e) {
        failed.error = "curl_easy_init failed";
        return Deliver(t->id(), std::move(failed));
    }
    if (!t->Begin(e, failed)) {
        Recycle(t->Release());
        return Deliver(t->id(), std::move(failed));
    }
    if (curl_multi_add_handle(multi_, e) != CURLM_OK) {
        t->Abandon();
        Recycle(t->Release());
        failed.error = "curl_multi_add_handle failed";
        return Deliver(t->id(), std::move(failed));
    }
    RequestId id = t->id();
    running_.emplace(id, std::move(t));
}

void HttpClient::NetThread::Drop(RequestId id) {
    auto it = running_.find(id);
    if (it == running_.end()) return;
    curl_multi_remove_handle(multi_, it->second->easy());
    it->second->Abandon();
    // Stopped mid-way: its connection may be in any state, so the handle is not worth keeping.
    curl_easy_cleanup(it->second->Release());
    running_.erase(it);
}

// A finished handle is reset and kept for a later request: making one anew costs as much as a tenth of a
// whole request on a kept-alive connection.
void HttpClient::NetThread::Recycle(CURL* easy) {
    if (!easy) return;
    if (idle_.size() < kIdleHandles) {
        curl_easy_reset(easy);
        idle_.push_back(easy);
    } else {
        curl_easy_cleanup(easy);
    }
}

void HttpClient::NetThread::Collect() {
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Transfer* raw = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&raw));
        CURLcode code = msg->data.result;
        auto it = raw ? running_.find(raw->id()) : running_.end();
        if (it == running_.end()) continue;
        std::unique_ptr<Transfer> t = std::move(it->second);
        running_.erase(it);
        Response r = t->Finish(code);
        curl_multi_remove_handle(multi_, t->easy());
        Recycle(t->Release());
        Deliver(t->id(), std::move(r));
    }
}

void HttpClient::NetThread::Deliver(RequestId id, Response response) {
    std::lock_guard lock(mu_);
    outcomes_.push_back(Finished{id, std::move(response)});
}

}  // namespace engine::http
