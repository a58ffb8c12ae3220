// The dev server's faults: what the next requests meet instead of (or on top of) their usual answer, so
// that a client's failure paths run against a real socket. Queued from tests, from the admin routes and
// from the command line, all three with the same words.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace devserver {

enum class FaultKind {
    Fail,      // answer with `status` and a small JSON error body
    Drop,      // close the connection without answering
    Garbage,   // answer bytes that are not HTTP, then close
    Truncate,  // send a success head promising more body than follows, then close
    Delay,     // wait `delay`, then answer as usual
    Endless,   // a success head, then body bytes without end (no length), until the client goes
    Oversize,  // a success answer whose body is `bytes` long (announced, or chunked when `chunked`)
    Stale,     // answer as usual, keeping the connection; the next request on it is read and the
               // connection closed without an answer, as a server does with a kept-alive connection
               // it has given up on
    NotJson,   // a 200 HTML page instead of the route's answer, as a captive portal sends
    NoRange,   // answer as usual but ignore a Range header: the whole body, status 200
    Cut,       // answer as usual, but close the connection after `bytes` bytes of the body
};

struct Fault {
    FaultKind kind = FaultKind::Fail;
    int status = 500;
    std::chrono::milliseconds delay{0};
    std::uint64_t bytes = 0;  // Oversize: the body's size; Cut: the bytes sent before the close
    bool chunked = false;     // Oversize: chunked, without a length
    // Only a request to this path (without the query) meets the fault; empty: the next request, whatever
    // its path. Requests to other paths pass it by and keep their place.
    std::string path = {};
};

const char* FaultName(FaultKind kind);
std::optional<FaultKind> FaultKindNamed(std::string_view name);

// A fault in the words of the admin routes and --fault: `name` is the kind ("fail", "stale", ...), and
// `params` its settings: count, status, ms, bytes, chunked, path. Gives the fault and how many requests
// meet it, or the reason in `error`.
struct FaultSpec {
    Fault fault;
    int count = 1;
};
std::optional<FaultSpec> MakeFault(std::string_view name, const std::map<std::string, std::string>& params,
                                   std::string* error);
// The same from one text, "name" or "name?key=value&key=value", as --fault takes it.
std::optional<FaultSpec> ParseFault(std::string_view text, std::string* error);

}  // namespace devserver
