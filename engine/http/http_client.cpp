/*
 * Keeps the main thread's books for requests that other code carries out. Send gives each request
 * an id, files its completion under that id in pending_, and hands the work to the interceptor or
 * the network thread; a refused request gets a ready-made outcome instead. Poll gathers the
 * outcomes from these three sources and matches them to pending_ by id, so an id erased there can
 * no longer run its completion. The rest stands apart from the client: names for enum values, form
 * encoding, and a reading of the machine's network interfaces.
 */
#include "engine/http/http_client.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>

#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/http/interceptor.h"
#include "engine/http/net_thread.h"

namespace engine::http {
namespace {

bool IsTokenChar(unsigned char c) {
    if (c >= '0' && c <= '9') return true;
    // Setting bit 0x20 folds upper case onto lower: 'A' (0x41) becomes 0x61. The neighbours '@'
    // and '[' become 0x60 and 0x7b, just outside the range.
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// Why a header cannot be sent as it stands, or null when it can.
const char* BadHeaderReason(const std::string& name, const std::string& value) {
    // The loop below would accept an empty name, having no character to object to.
    if (name.empty()) return "its name is empty";
    for (unsigned char c : name)
        if (!IsTokenChar(c)) return "its name has a character not allowed in a name";
    for (unsigned char c : value)
        if (c == '\r' || c == '\n' || c == '\0') return "its value holds a line break or NUL";
    return nullptr;
}

// A header name for the log: quoted, with what is not printable written as \xHH, so that a name cannot
// forge log lines of its own.
std::string QuotedName(std::string_view name) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    // Unsigned, so that c >> 4 stays within 0 to 15 as an index. A newline comes out as \x0a; a
    // backslash is escaped too, so a name that spells out \x0a reads differently. Bytes from 0x80
    // up pass unchanged.
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f || c == '"' || c == '\\') {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

}  // namespace

const char* ResultName(Result r) {
    switch (r) {
        case Result::Success:
            return "Success";
        case Result::ConnectionError:
            return "ConnectionError";
        case Result::ProtocolError:
            return "ProtocolError";
        case Result::DataProcessingError:
            return "DataProcessingError";
    }
    // Reached only by a number outside the enum, such as 0 cast to Result, whose values start at
    // 1.
    return "Unknown";
}

const char* FailureName(Failure f) {
    switch (f) {
        case Failure::None:
            return "None";
        case Failure::Status:
            return "Status";
        case Failure::NameNotResolved:
            return "NameNotResolved";
        case Failure::Refused:
            return "Refused";
        case Failure::TimedOut:
            return "TimedOut";
        case Failure::ConnectionLost:
            return "ConnectionLost";
        case Failure::Tls:
            return "Tls";
        case Failure::TooLarge:
            return "TooLarge";
        case Failure::Unreadable:
            return "Unreadable";
        case Failure::LocalFile:
            return "LocalFile";
        case Failure::BadRequest:
            return "BadRequest";
    }
    return "Unknown";
}

const char* ReachabilityName(Reachability r) {
    switch (r) {
        case Reachability::NotReachable:
            return "NotReachable";
        case Reachability::LocalNetwork:
            return "LocalNetwork";
        case Reachability::CarrierNetwork:
            return "CarrierNetwork";
    }
    return "Unknown";
}

// Works byte by byte, so a two-byte UTF-8 character gives two escapes: "é" becomes %C3%A9. A space
// becomes %20, not '+'.
std::string PercentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
                     c == '_' || c == '.' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string FormEncode(const Fields& fields) {
    std::string out;
    for (auto& [k, v] : fields) {
        // After one pair `out` holds at least "=", so this test is true only for the first, even
        // when its key and value are both empty.
        if (!out.empty()) out += '&';
        out += PercentEncode(k);
        out += '=';
        out += PercentEncode(v);
    }
    return out;
}

HttpClient::HttpClient(ClientOptions options)
    : options_(std::move(options)), net_(std::make_unique<NetThread>()) {}

HttpClient::~HttpClient() {
    net_.reset();  // joins the network thread: nothing of ours runs there afterwards
    pending_.clear();
    refused_.clear();
}

RequestId HttpClient::Refuse(RequestId id, std::string why, Completion done) {
    Response r;
    r.result = Result::DataProcessingError;
    r.failure = Failure::BadRequest;
    r.error = std::move(why);
    // Filed like any other request, so it counts in Active and can be cancelled before Poll
    // reaches its outcome.
    pending_.emplace(id, std::move(done));
    refused_.push_back(Finished{id, std::move(r)});
    return id;
}

// A header that would let a value start a new header line (or break the request) cannot go out. Refusing
// the whole request for it would refuse every later request that carries the same header (the device
// information goes with each one), so only that header stays behind, and the log says so once per name.
void HttpClient::LeaveOutBadHeaders(Fields& headers) {
    auto bad = [this](const std::pair<std::string, std::string>& h) {
        const char* why = BadHeaderReason(h.first, h.second);
        if (!why) return false;
        // insert reports true only for a name not seen before, which limits the warning to one per
        // spelling; names differing in case count separately.
        if (warnedHeaders_.insert(h.first).second)
            log::Warning("HTTP: header " + QuotedName(h.first) + " left out of requests: " + why);
        return true;
    };
    headers.erase(std::remove_if(headers.begin(), headers.end(), bad), headers.end());
}

RequestId HttpClient::Send(Request request, Completion done) {
    RequestId id = nextId_++;
    if (request.url.empty()) return Refuse(id, "empty URL", std::move(done));
    if (request.download == Download::File && request.file.empty())
        return Refuse(id, "file download without a file name", std::move(done));
    if (request.download != Download::File && (request.resumeFrom > 0 || request.keepPartial))
        return Refuse(id, "resuming is for file downloads only", std::move(done));
    LeaveOutBadHeaders(request.headers);
    // Asked after the checks and the header clean-up, so it sees the headers as they would go out,
    // and before the request is moved into a Transfer.
    if (interceptor_ && interceptor_->Started(id, request)) {
        pending_.emplace(id, std::move(done));
        return id;
    }
    auto t = std::make_unique<Transfer>(id, std::move(request), options_);
    pending_.emplace(id, std::move(done));
    // Submit may drive the transfer on this thread and even finish it, but the outcome is only
    // queued: `done` still waits for Poll.
    net_->Submit(std::move(t));
    return id;
}

bool HttpClient::Cancel(RequestId id) {
    // A request that has finished but not been polled is still here, so it can be cancelled; Poll
    // then skips its outcome. From inside its own completion this returns false.
    if (pending_.erase(id) == 0) return false;
    if (interceptor_) interceptor_->Cancelled(id);
    net_->Cancel(id);
    return true;
}

std::size_t HttpClient::Active() const {
    return pending_.size();
}

void HttpClient::Poll() {
    // Only what finished before this point runs now; completions of requests made by these callbacks wait
    // for a later Poll, so one Poll always ends.
    std::vector<Finished> batch;
    // Leaves refused_ empty, so a request refused during a callback below waits for the next Poll.
    batch.swap(refused_);
    net_->Take(batch);
    if (interceptor_) interceptor_->Due(batch);
    for (auto& item : batch) {
        // Looked up afresh for each item, because an earlier callback in this batch may have
        // cancelled a later one.
        auto it = pending_.find(item.id);
        if (it == pending_.end()) continue;  // cancelled after it finished
        Completion done = std::move(it->second);
        // Erased before the callback runs: a Send from inside it may rehash the map and invalidate
        // the iterator.
        pending_.erase(it);
        if (interceptor_)
            Guarded("HTTP interceptor", [&] { interceptor_->Completing(item.id, item.response); });
        if (done) Guarded("HttpClient completion", [&] { done(item.response); });
    }
}

bool HttpClient::Wait(std::chrono::milliseconds max) {
    // Refusals never reach the network thread, whose wait would not notice them.
    if (!refused_.empty()) return true;
    return net_->WaitForOutcome(max);
}

// getifaddrs gives an entry per address, so one interface can appear several times; entries are
// merged by name. On failure the list is empty, which ReachabilityOf reads as not reachable.
std::vector<InterfaceState> ListInterfaces() {
    std::vector<InterfaceState> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return out;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        InterfaceState* s = nullptr;
        for (auto& x : out)
            if (x.name == a->ifa_name) s = &x;
        if (!s) {
            out.push_back(InterfaceState{a->ifa_name, false, false, false});
            s = &out.back();
        }
        s->up = (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING);
        s->loopback = a->ifa_flags & IFF_LOOPBACK;
        // ifa_addr may be null, and entries of other families, such as link-layer ones, do not
        // count. The flag is only ever set, so a later entry cannot undo it.
        if (a->ifa_addr && (a->ifa_addr->sa_family == AF_INET || a->ifa_addr->sa_family == AF_INET6))
            s->hasAddress = true;
    }
    freeifaddrs(list);
    return out;
}

Reachability ReachabilityOf(const std::vector<InterfaceState>& interfaces) {
    for (auto& i : interfaces)
        if (i.up && !i.loopback && i.hasAddress) return Reachability::LocalNetwork;
    return Reachability::NotReachable;
}

}  // namespace engine::http
