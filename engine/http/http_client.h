// The engine's HTTP client: asynchronous requests on libcurl's multi interface, moved on by a network
// thread of the client's own, so that a transfer goes on between frames (and by the main thread itself
// while it is inside Wait). Completions still run only on the main thread, from Poll in frame step 2:
// nothing above the client sees another thread. curl stays behind this header.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/core/subsystem.h"

namespace engine::http {

class Interceptor;

// The outcome of a request. The numbers are the ones callers hand on to scripts.
enum class Result {
    Success = 1,              // the server answered with a success status
    ConnectionError = 2,      // no answer: the connection failed, timed out or broke
    ProtocolError = 3,        // the server answered with an error status (400 or more)
    DataProcessingError = 4,  // the answer (or the request) could not be processed
};
const char* ResultName(Result r);

// Why a request failed, finer than its Result: for the log, and for telling a player what went wrong.
enum class Failure {
    None,             // Success
    Status,           // ProtocolError: the server answered with an error status
    NameNotResolved,  // ConnectionError: the host name has no address
    Refused,          // ConnectionError: no connection could be made (nothing listens, no route)
    TimedOut,         // ConnectionError: the connect or total time limit passed
    ConnectionLost,   // ConnectionError: the connection broke or closed before the whole answer came
    Tls,              // ConnectionError: the secure connection could not be set up or verified
    TooLarge,         // DataProcessingError: the body passed the request's maximum size
    Unreadable,       // DataProcessingError: not HTTP, an encoding that cannot be undone, a range that
                      // does not continue the part file
    LocalFile,        // DataProcessingError: the download file could not be written or moved in place
    BadRequest,       // DataProcessingError: the request could not be made (no URL, a bad option)
};
const char* FailureName(Failure f);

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
    // A header that cannot be sent as it stands (a value holding CR, LF or NUL, a name that is not an
    // HTTP token) is left out with a warning that names it, never its value; the request goes on.
    Fields headers;
    // POST only: an application/x-www-form-urlencoded body when not empty; no body at all when empty.
    Fields form;
    Download download = Download::Text;
    // Download::File: written to PartFile(file) and renamed to `file` only after a successful answer.
    std::filesystem::path file;
    // Negative: the client's default. Zero: no limit.
    std::chrono::milliseconds timeout{-1};
    std::chrono::milliseconds connectTimeout{-1};
    bool followRedirects = true;

    // The most body bytes taken. The transfer stops and fails as DataProcessingError (Failure::TooLarge)
    // as soon as the body passes it, or before the first byte when the announced length already does, so
    // an endless answer fills neither memory nor disk. 0: the client's default for the kind
    // (ClientOptions::maxBodyBytes in memory, ClientOptions::maxFileBytes on disk). For a file download
    // that continues a part file, the bytes already there count: the limit is the whole file's size.
    // An error status's body is kept in memory for the log, under the smaller of the two limits.
    std::uint64_t maxBodyBytes = 0;
    // Download::File only: go on from this many bytes of PartFile(file) (left by an earlier try with
    // keepPartial), asking for "Range: bytes=N-". A 206 answer that starts there is appended; a 200
    // answer (the server ignores ranges) starts the file over; a 206 starting elsewhere fails as
    // Failure::Unreadable; 416 is a ProtocolError like any error status. The part file is cut to N
    // bytes first; when it holds fewer, the whole body is asked for.
    std::uint64_t resumeFrom = 0;
    // Download::File only: a failed or cancelled transfer leaves PartFile(file) with what arrived, for a
    // later resume, except after Failure::TooLarge or Failure::LocalFile. Otherwise every failure
    // removes it.
    bool keepPartial = false;
};

struct Response {
    Result result = Result::ConnectionError;
    Failure failure = Failure::None;
    long status = 0;                  // the HTTP status, 0 when there was no answer
    std::string text;                 // the body as text (Text downloads, and error bodies of every kind)
    std::vector<std::uint8_t> bytes;  // Image downloads: the raw body
    std::filesystem::path file;       // File downloads: where the body now is (only on success)
    bool resumed = false;             // File downloads: the answer continued the part file (206)
    std::string error;                // the transport's reason when result is not Success
};

using RequestId = std::uint64_t;
using Completion = std::function<void(const Response&)>;

struct ClientOptions {
    std::chrono::milliseconds timeout{0};  // total time of a request; 0: no limit
    std::chrono::milliseconds connectTimeout{15000};
    std::uint64_t maxBodyBytes = 64u << 20;               // a body in memory (Text, Image, error bodies)
    std::uint64_t maxFileBytes = std::uint64_t{1} << 30;  // a body on disk (File)
    std::string userAgent = "vok";
};

// Where a File download keeps its body until the answer is complete.
std::filesystem::path PartFile(const std::filesystem::path& file);

// One try is one request on the wire. libcurl sends a request again on a fresh connection, unasked, when
// a kept-alive connection that it reused closes before any answer; the client stops that resend, and the
// try fails as ConnectionError (Failure::ConnectionLost), so that whoever counts tries counts what the
// server saw. Kept-alive connections are reused otherwise.
class HttpClient : public Subsystem {
public:
    explicit HttpClient(ClientOptions options = {});
    // Stops the network thread and drops every transfer: no completion runs afterwards; part files go
    // (unless their request keeps them).
    ~HttpClient() override;
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts a request; never blocks and never calls `done` from inside. `done` runs later from Poll.
    // A request that cannot be made (no URL, a file download without a file) completes in the next Poll
    // as DataProcessingError (Failure::BadRequest).
    RequestId Send(Request request, Completion done);
    // Drops a request that has not completed yet; its completion never runs. False when unknown or done.
    bool Cancel(RequestId id);

    // Frame step 2: runs the completions of the requests that ended since the last Poll.
    void Poll() override;

    // Puts `interceptor` between the client and the network (engine/http/interceptor.h); null: none.
    // Set it before the first request and keep it alive while it is set.
    void SetInterceptor(Interceptor* interceptor) { interceptor_ = interceptor; }

    // Requests started whose completion has not run yet.
    std::size_t Active() const;
    // Waits up to `max` for a request to end, moving the transfers on meanwhile. For headless loops, tests
    // and tools; a frame never waits. True when a completion is ready for the next Poll (at once, when
    // one already was).
    bool Wait(std::chrono::milliseconds max);

    class NetThread;
    struct Finished {
        RequestId id;
        Response response;
    };

private:
    RequestId Refuse(RequestId id, std::string why, Completion done);
    void LeaveOutBadHeaders(Fields& headers);

    ClientOptions options_;
    std::unique_ptr<NetThread> net_;
    RequestId nextId_ = 1;
    std::unordered_map<RequestId, Completion> pending_;
    std::vector<Finished> refused_;
    std::unordered_set<std::string> warnedHeaders_;
    Interceptor* interceptor_ = nullptr;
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
