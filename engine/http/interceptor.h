// Interceptor: the seam between the HTTP client and the network. It is told of every request the
// client starts and of every completion it runs, and may answer requests itself in place of the
// network. A run's server answers are recorded through it, and played back through it with no server
// at all. Everything is called on the main thread.
#pragma once

#include <vector>

#include "engine/http/http_client.h"

namespace engine::http {

class Interceptor {
public:
    virtual ~Interceptor() = default;
    // The client starts `request` as `id` (after its checks: a request it refuses never comes here).
    // True: the interceptor answers it through Due, and the network never sees it.
    virtual bool Started(RequestId id, const Request& request) = 0;
    // From Poll, after the network's outcomes: appends the answers of its own that are due now.
    virtual void Due(std::vector<HttpClient::Finished>& out) { (void)out; }
    // A completion is about to run, in the order they run.
    virtual void Completing(RequestId id, const Response& response) {
        (void)id;
        (void)response;
    }
    // The request was cancelled before its completion ran.
    virtual void Cancelled(RequestId id) { (void)id; }
};

}  // namespace engine::http
