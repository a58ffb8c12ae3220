// Drives an HttpClient the way frames do, to a deadline, without a real frame loop.
#pragma once

#include <chrono>
#include <functional>

#include "engine/http/http_client.h"

namespace testing_http {

// Polls (and waits for network activity between polls) until `done` holds or `limit` passes.
inline bool PumpUntil(engine::http::HttpClient& client, const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        client.Poll();
        if (!done()) client.Wait(std::chrono::milliseconds(5));
    }
    return true;
}

// Polls for `span` whatever happens.
inline void PumpFor(engine::http::HttpClient& client, std::chrono::milliseconds span) {
    auto deadline = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < deadline) {
        client.Poll();
        client.Wait(std::chrono::milliseconds(5));
    }
}

}  // namespace testing_http
