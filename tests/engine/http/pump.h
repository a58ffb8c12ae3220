// Drives an HttpClient the way frames do, to a deadline, without a real frame loop: a poll, then a
// short wait for network activity.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>

#include "engine/http/http_client.h"
#include "tests/support/pump.h"

namespace testing_http {

// Polls until `done` holds or `limit` passes.
inline bool PollUntil(engine::http::HttpClient& client, const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return testing_support::PumpUntil(
        done, limit, [&] { client.Poll(); }, [&] { client.Wait(std::chrono::milliseconds(5)); });
}

// Polls for `span` whatever happens.
inline void PollFor(engine::http::HttpClient& client, std::chrono::milliseconds span) {
    PollUntil(
        client, [] { return false; }, span);
}

// Sends `request` and polls until it completes; an empty Response when it does not within the limit.
inline engine::http::Response RunToEnd(engine::http::HttpClient& client, engine::http::Request request) {
    std::optional<engine::http::Response> got;
    client.Send(std::move(request), [&](const engine::http::Response& r) { got = r; });
    EXPECT_TRUE(PollUntil(client, [&] { return got.has_value(); }));
    return got.value_or(engine::http::Response{});
}

}  // namespace testing_http
