// Drives an HttpClient the way frames do, to a deadline, without a real frame loop.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>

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

// Sends `request` and pumps until it completes; an empty Response when it does not within the limit.
inline engine::http::Response RunToEnd(engine::http::HttpClient& client, engine::http::Request request) {
    std::optional<engine::http::Response> got;
    client.Send(std::move(request), [&](const engine::http::Response& r) { got = r; });
    EXPECT_TRUE(PumpUntil(client, [&] { return got.has_value(); }));
    return got.value_or(engine::http::Response{});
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
