#include "app/tape_http.h"

#include <algorithm>
#include <fstream>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace {

std::uint64_t Frame() {
    const engine::Engine* e = engine::Engine::Current();
    return e ? e->time().frameCount : 0;
}

const char* MethodName(engine::http::Method m) {
    return m == engine::http::Method::Post ? "POST" : "GET";
}

std::vector<std::uint8_t> ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

bool HttpRecorder::Started(engine::http::RequestId id, const engine::http::Request& request) {
    numbers_[id] = ++count_;
    tape_.Request({Frame(), count_, MethodName(request.method), request.url});
    return false;  // the network answers it
}

void HttpRecorder::Completing(engine::http::RequestId id, const engine::http::Response& response) {
    const auto it = numbers_.find(id);
    if (it == numbers_.end()) return;  // refused before it was started: a replay refuses it alike
    run_tape::Answer a;
    a.frame = Frame();
    a.number = it->second;
    a.response = response;
    // Read before the completion runs: its receiver may move the file away.
    if (!response.file.empty()) a.fileBytes = ReadAll(response.file);
    tape_.Answer(a);
    numbers_.erase(it);
}

HttpReplayer::HttpReplayer(std::vector<run_tape::Request> requests, std::vector<run_tape::Answer> answers)
    : requests_(std::move(requests)), answers_(std::move(answers)) {}

void HttpReplayer::Diverged(const std::string& why) {
    if (!diverged_) engine::log::Warning("replay: the run went another way than its recording: " + why);
    diverged_ = true;
}

bool HttpReplayer::Started(engine::http::RequestId id, const engine::http::Request& request) {
    const std::uint64_t count = ++count_;
    const std::uint64_t frame = Frame();
    const std::string asked = std::string(MethodName(request.method)) + " " + request.url;
    // The requests of one frame may come in another order than in the recording (the content's
    // workers start their downloads as each is ready): each takes the first of that frame's recorded
    // requests that asked the same and is not taken yet.
    const auto same = std::find_if(requests_.begin(), requests_.end(), [&](const run_tape::Request& r) {
        return r.frame == frame && !taken_.count(r.number) && r.method + " " + r.url == asked;
    });
    std::uint64_t number = count;
    if (same != requests_.end()) {
        number = same->number;
    } else {
        const auto it = std::find_if(requests_.begin(), requests_.end(),
                                     [count](const run_tape::Request& r) { return r.number == count; });
        if (it == requests_.end())
            Diverged("request " + std::to_string(count) + " (" + asked + ") was not made in the recording");
        else if (it->method + " " + it->url != asked)
            Diverged("request " + std::to_string(count) + " is " + asked + ", the recording's was " +
                     it->method + " " + it->url);
        else
            Diverged("request " + std::to_string(count) + " was made in frame " + std::to_string(frame) +
                     ", in the recording in frame " + std::to_string(it->frame));
    }
    taken_.insert(number);
    started_[number] = {id, request};
    return true;  // no request of a replay reaches the network
}

void HttpReplayer::Cancelled(engine::http::RequestId id) {
    for (auto it = started_.begin(); it != started_.end(); ++it) {
        if (it->second.id != id) continue;
        cancelled_.push_back(it->first);
        started_.erase(it);
        return;
    }
}

void HttpReplayer::Due(std::vector<engine::http::HttpClient::Finished>& out) {
    const std::uint64_t frame = Frame();
    // In recorded order; an answer whose request the replay has not made yet holds back those after it,
    // as the recording had them in that order.
    while (nextAnswer_ < answers_.size() && answers_[nextAnswer_].frame <= frame) {
        run_tape::Answer& a = answers_[nextAnswer_];
        if (std::find(cancelled_.begin(), cancelled_.end(), a.number) != cancelled_.end()) {
            ++nextAnswer_;
            continue;
        }
        const auto it = started_.find(a.number);
        if (it == started_.end()) {
            Diverged("the answer to request " + std::to_string(a.number) + " is due in frame " +
                     std::to_string(a.frame) + ", before the request was made");
            return;
        }
        if (a.frame != frame) Diverged("an answer is handed over later than in the recording");
        engine::http::Response r = std::move(a.response);
        const engine::http::Request& request = it->second.request;
        if (!r.file.empty()) {
            // The recorded body goes where this run's request wants it, as a download would put it.
            r.file = request.file;
            std::ofstream(request.file, std::ios::binary | std::ios::trunc)
                .write(reinterpret_cast<const char*>(a.fileBytes.data()),
                       static_cast<std::streamsize>(a.fileBytes.size()));
        }
        out.push_back({it->second.id, std::move(r)});
        started_.erase(it);
        ++nextAnswer_;
    }
}
