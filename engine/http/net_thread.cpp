#include "engine/http/net_thread.h"

#include <pthread.h>

#include <mutex>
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

// A thread that sleeps takes tens of microseconds to wake on a loaded machine, as long as a whole request
// on loopback. Where the other side is likely to answer at once (the next request after a completion, an
// outcome a waiter is about to get), each side looks for it a little while before it sleeps, so that a
// request in a headless loop costs no more wake-ups than the same request made without the thread.
constexpr auto kSpinAfterOutcome = std::chrono::microseconds(100);
constexpr auto kSpinForOutcome = std::chrono::microseconds(250);

template <class Done>
bool SpinFor(std::chrono::microseconds span, Done done) {
    auto until = std::chrono::steady_clock::now() + span;
    do {
        if (done()) return true;
        std::this_thread::yield();
    } while (std::chrono::steady_clock::now() < until);
    return done();
}

}  // namespace

HttpClient::NetThread::NetThread() {
    GlobalInit();
    multi_ = curl_multi_init();
    if (!multi_) throw std::runtime_error("curl_multi_init failed");
    thread_ = std::thread([this] { Run(); });
}

HttpClient::NetThread::~NetThread() {
    {
        std::lock_guard lock(mu_);
        stop_ = true;
        hasWork_ = true;
    }
    curl_multi_wakeup(multi_);
    thread_.join();
    curl_multi_cleanup(multi_);
}

void HttpClient::NetThread::Submit(std::unique_ptr<Transfer> transfer) {
    {
        std::lock_guard lock(mu_);
        incoming_.push_back(std::move(transfer));
        hasWork_ = true;
    }
    // A thread that is looking for work finds it without being woken.
    if (!spinning_) curl_multi_wakeup(multi_);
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
        hasWork_ = true;
    }
    curl_multi_wakeup(multi_);
}

void HttpClient::NetThread::Take(std::deque<Finished>& out) {
    std::lock_guard lock(mu_);
    for (auto& f : outcomes_) out.push_back(std::move(f));
    outcomes_.clear();
}

bool HttpClient::NetThread::WaitForOutcome(std::chrono::milliseconds max) {
    std::uint64_t seen = Delivered();
    {
        std::lock_guard lock(mu_);
        if (!outcomes_.empty()) return true;
    }
    if (SpinFor(std::min<std::chrono::microseconds>(kSpinForOutcome, max),
                [&] { return Delivered() != seen; }))
        return true;
    std::unique_lock lock(mu_);
    return arrived_.wait_for(lock, max, [this] { return !outcomes_.empty(); });
}

void HttpClient::NetThread::Run() {
    pthread_setname_np(pthread_self(), "vok-http");  // for debuggers and profilers
    std::vector<std::unique_ptr<Transfer>> incoming;
    std::vector<RequestId> cancels;
    for (;;) {
        {
            std::lock_guard lock(mu_);
            if (stop_) break;
            incoming.swap(incoming_);
            cancels.swap(cancels_);
            hasWork_ = false;
        }
        // Cancels first: one of them may be for an older request writing the same file as a new one.
        for (RequestId id : cancels) Drop(id);
        cancels.clear();
        for (auto& t : incoming) Start(std::move(t));
        incoming.clear();
        int running = 0;
        curl_multi_perform(multi_, &running);
        std::uint64_t before = Delivered();
        Collect();
        if (Delivered() != before) {
            spinning_ = true;
            SpinFor(kSpinAfterOutcome, [this] { return hasWork_.load(); });
            spinning_ = false;
            // Read after the flag is down: work handed over without a wake-up is seen here.
            if (hasWork_) continue;
        }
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
    {
        std::lock_guard lock(mu_);
        outcomes_.push_back(Finished{id, std::move(response)});
        delivered_.fetch_add(1, std::memory_order_release);
    }
    arrived_.notify_all();
}

}  // namespace engine::http
