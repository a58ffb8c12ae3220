// The engine's HTTP client: asynchronous requests on libcurl's multi interface, pumped without blocking
// on the main thread once a frame (Poll), so that every completion runs there, in frame step 2.
// curl stays behind this header.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/subsystem.h"

namespace engine::http {

// The outcome of a request. The numbers are the ones callers hand on to scripts.
enum class Result {
    Success = 1,              // the server answered with a success status
    ConnectionError = 2,      // no answer: the connection failed, timed out or broke
    ProtocolError = 3,        // the server answered with an error status (400 or more)
    DataProcessingError = 4,  // the answer (or the request) could not be processed
};
const char* ResultName(Result r);

enum class Method { Get, Post };
// What becomes of the response body: text in memory, a file on disk, or raw image bytes (the renderer
// decodes).
enum class Download { Text, File, Image };

// Name-value pairs kept in the caller's order.
using Fields = std::vector<std::pair<std::string, std::string>>;

struct Request {
    Method method = Method::Get;
    std::string url;
    // Sent in this order, after curl's own (Host, Accept). An empty value is sent as an empty header.
    Fields headers;
    // POST only: an application/x-www-form-urlencoded body when not empty; no body at all when empty.
    Fields form;
    Download download = Download::Text;
    // Download::File: written to "<file>.part" and renamed to `file` only after a successful answer.
    std::filesystem::path file;
    // Negative: the client's default. Zero: no limit.
    std::chrono::milliseconds timeout{-1};
    std::chrono::milliseconds connectTimeout{-1};
    bool followRedirects = true;
};

struct Response {
    Result result = Result::ConnectionError;
    long status = 0;                  // the HTTP status, 0 when there was no answer
    std::string text;                 // the body as text (Text downloads, and error bodies of every kind)
    std::vector<std::uint8_t> bytes;  // Image downloads: the raw body
    std::filesystem::path file;       // File downloads: where the body now is (only on success)
    std::string error;                // the transport's reason when result is not Success
};

using RequestId = std::uint64_t;
using Completion = std::function<void(const Response&)>;

struct ClientOptions {
    std::chrono::milliseconds timeout{0};  // total time of a request; 0: no limit
    std::chrono::milliseconds connectTimeout{15000};
    std::size_t maxBodyBytes = 64u << 20;  // a larger answer fails as DataProcessingError
    std::string userAgent = "vok";
};

class HttpClient : public Subsystem {
public:
    explicit HttpClient(ClientOptions options = {});
    // Cancels every transfer: no completion runs afterwards, partial files are removed.
    ~HttpClient() override;
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts a request; never blocks and never calls `done` from inside. `done` runs later from Poll.
    // A request that cannot be made (bad header, bad URL) completes in the next Poll as DataProcessingError.
    RequestId Send(Request request, Completion done);
    // Drops a request that has not completed yet; its completion never runs. False when unknown or done.
    bool Cancel(RequestId id);

    // Frame step 2: moves the transfers on and runs the completions of those that ended.
    void Poll() override;

    // Requests started and not yet completed.
    std::size_t Active() const;
    // Waits up to `max` for network activity. For headless loops, tests and tools; a frame never waits.
    void Wait(std::chrono::milliseconds max);

private:
    struct Transfer;
    struct Ready {
        RequestId id;
        Response response;
        Completion done;
    };
    RequestId Refuse(RequestId id, std::string why, Completion done);
    void Pump();
    void Collect();
    Response Finish(Transfer& t, int curlCode);
    void Discard(Transfer& t, bool reuse = false);

    ClientOptions options_;
    void* multi_ = nullptr;  // CURLM*
    RequestId nextId_ = 1;
    std::unordered_map<RequestId, std::unique_ptr<Transfer>> transfers_;
    std::deque<Ready> ready_;
    bool added_ = false;  // a handle was added since the last pump
    static constexpr std::size_t kIdleHandles = 4;
    std::vector<void*> idle_;  // CURL* of finished requests, reset, for later ones
};

// UTF-8 percent-encoding: unreserved characters stay, every other byte becomes %XX.
std::string PercentEncode(std::string_view text);
// "k=v&k2=v2" with each key and value percent-encoded, in the given order.
std::string FormEncode(const Fields& fields);

// Network reachability as the engine sees it. A desktop has no carrier network: "local network" when an
// interface other than loopback is up and has an address, else not reachable.
enum class Reachability { NotReachable, LocalNetwork, CarrierNetwork };
const char* ReachabilityName(Reachability r);

struct InterfaceState {
    std::string name;
    bool up = false;
    bool loopback = false;
    bool hasAddress = false;
};
std::vector<InterfaceState> ListInterfaces();
Reachability ReachabilityOf(const std::vector<InterfaceState>& interfaces);
inline Reachability NetworkReachability() {
    return ReachabilityOf(ListInterfaces());
}

}  // namespace engine::http
