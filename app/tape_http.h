// The server answers of a recorded run: HttpRecorder writes down every request the HTTP client starts
// and every answer with the frame it was handed over in; HttpReplayer stands in for the network in a
// replay and hands each recorded answer over in the frame it was handed over in the recording.
// Requests are matched by their order: the replay's n-th request gets the recording's n-th answer, but
// for requests made in one frame, which may come in any order: those are matched by what they ask.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include "app/run_tape.h"
#include "engine/http/interceptor.h"

class HttpRecorder final : public engine::http::Interceptor {
public:
    explicit HttpRecorder(run_tape::Writer& tape) : tape_(tape) {}

    bool Started(engine::http::RequestId id, const engine::http::Request& request) override;
    void Completing(engine::http::RequestId id, const engine::http::Response& response) override;
    void Cancelled(engine::http::RequestId id) override { numbers_.erase(id); }

private:
    run_tape::Writer& tape_;
    std::uint64_t count_ = 0;
    std::unordered_map<engine::http::RequestId, std::uint64_t> numbers_;
};

class HttpReplayer final : public engine::http::Interceptor {
public:
    HttpReplayer(std::vector<run_tape::Request> requests, std::vector<run_tape::Answer> answers);

    bool Started(engine::http::RequestId id, const engine::http::Request& request) override;
    void Due(std::vector<engine::http::HttpClient::Finished>& out) override;
    void Cancelled(engine::http::RequestId id) override;

    // Whether the run asked for what the recording asked for, in the same order, so far.
    bool diverged() const { return diverged_; }

private:
    struct Started_ {
        engine::http::RequestId id;
        engine::http::Request request;
    };
    void Diverged(const std::string& why);

    std::vector<run_tape::Request> requests_;
    std::vector<run_tape::Answer> answers_;
    std::size_t nextAnswer_ = 0;                 // answers before it have been handed over
    std::map<std::uint64_t, Started_> started_;  // by request number, until answered
    std::set<std::uint64_t> taken_;              // recorded requests the replay has made
    std::vector<std::uint64_t> cancelled_;       // numbers whose answers go nowhere
    std::uint64_t count_ = 0;
    bool diverged_ = false;
};
