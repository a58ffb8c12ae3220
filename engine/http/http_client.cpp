#include "engine/http/http_client.h"

#include <curl/curl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "engine/core/errors.h"

namespace engine::http {
namespace {

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw std::runtime_error("curl_global_init failed");
    });
}

CURLM* M(void* p) {
    return static_cast<CURLM*>(p);
}

bool IsTokenChar(unsigned char c) {
    if (c >= '0' && c <= '9') return true;
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// A header that would let a value start a new header line (or break the request) is refused.
std::string CheckHeader(const std::string& name, const std::string& value) {
    if (name.empty()) return "empty header name";
    for (unsigned char c : name)
        if (!IsTokenChar(c)) return "header name \"" + name + "\" has a character not allowed in a name";
    for (unsigned char c : value)
        if (c == '\r' || c == '\n' || c == '\0')
            return "header \"" + name + "\" has a line break or NUL in its value";
    return {};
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
        if (!out.empty()) out += '&';
        out += PercentEncode(k);
        out += '=';
        out += PercentEncode(v);
    }
    return out;
}

struct HttpClient::Transfer {
    RequestId id = 0;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    Completion done;
    Download kind = Download::Text;
    std::string body;
    std::size_t maxBody = 0;
    bool tooLarge = false;
    std::FILE* file = nullptr;
    std::filesystem::path target, part;
    bool fileFailed = false;
    char error[CURL_ERROR_SIZE] = {};

    static size_t Write(char* data, size_t size, size_t n, void* self) {
        auto* t = static_cast<Transfer*>(self);
        size_t len = size * n;
        if (t->file) {
            // An error status keeps its body in memory (it is text for the log), not in the file.
            long status = 0;
            curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
            if (status < 400) {
                if (std::fwrite(data, 1, len, t->file) != len) {
                    t->fileFailed = true;
                    return 0;
                }
                return len;
            }
        }
        if (t->body.size() + len > t->maxBody) {
            t->tooLarge = true;
            return 0;
        }
        t->body.append(data, len);
        return len;
    }
};

HttpClient::HttpClient(ClientOptions options) : options_(std::move(options)) {
    GlobalInit();
    multi_ = curl_multi_init();
    if (!multi_) throw std::runtime_error("curl_multi_init failed");
}

HttpClient::~HttpClient() {
    for (auto& [id, t] : transfers_) Discard(*t);
    transfers_.clear();
    ready_.clear();
    for (void* e : idle_) curl_easy_cleanup(static_cast<CURL*>(e));
    curl_multi_cleanup(M(multi_));
}

void HttpClient::Discard(Transfer& t, bool reuse) {
    if (t.easy) {
        curl_multi_remove_handle(M(multi_), t.easy);
        // A finished handle is reset and kept for a later request: making one anew costs as much as a
        // tenth of a whole request on a kept-alive connection.
        if (reuse && idle_.size() < kIdleHandles) {
            curl_easy_reset(t.easy);
            idle_.push_back(t.easy);
        } else {
            curl_easy_cleanup(t.easy);
        }
        t.easy = nullptr;
    }
    if (t.headers) curl_slist_free_all(t.headers);
    t.headers = nullptr;
    if (t.file) {
        std::fclose(t.file);
        t.file = nullptr;
        std::error_code ec;
        std::filesystem::remove(t.part, ec);
    }
}

RequestId HttpClient::Refuse(RequestId id, std::string why, Completion done) {
    Response r;
    r.result = Result::DataProcessingError;
    r.error = std::move(why);
    ready_.push_back(Ready{id, std::move(r), std::move(done)});
    return id;
}

RequestId HttpClient::Send(Request request, Completion done) {
    RequestId id = nextId_++;
    if (request.url.empty()) return Refuse(id, "empty URL", std::move(done));
    for (auto& [name, value] : request.headers)
        if (auto bad = CheckHeader(name, value); !bad.empty()) return Refuse(id, bad, std::move(done));
    if (request.download == Download::File && request.file.empty())
        return Refuse(id, "file download without a file name", std::move(done));

    auto t = std::make_unique<Transfer>();
    t->id = id;
    t->kind = request.download;
    t->maxBody = options_.maxBodyBytes;

    CURL* e = nullptr;
    if (!idle_.empty()) {
        e = static_cast<CURL*>(idle_.back());
        idle_.pop_back();
    } else {
        e = curl_easy_init();
    }
    if (!e) return Refuse(id, "curl_easy_init failed", std::move(done));
    t->easy = e;
    curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->error);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::Write);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    if (!options_.userAgent.empty()) curl_easy_setopt(e, CURLOPT_USERAGENT, options_.userAgent.c_str());
    if (request.followRedirects) {
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, 8L);
    }
    auto timeout = request.timeout.count() < 0 ? options_.timeout : request.timeout;
    auto connect = request.connectTimeout.count() < 0 ? options_.connectTimeout : request.connectTimeout;
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connect.count()));

    if (request.method == Method::Post) {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        if (request.form.empty()) {
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE, 0L);
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, "");
            // No body, so no claim about its type either.
            t->headers = curl_slist_append(t->headers, "Content-Type:");
        } else {
            std::string body = FormEncode(request.form);
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
            curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, body.c_str());
        }
        t->headers = curl_slist_append(t->headers, "Expect:");
    } else {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }
    for (auto& [name, value] : request.headers) {
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        t->headers = curl_slist_append(t->headers, line.c_str());
    }
    if (t->headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);

    if (request.download == Download::File) {
        t->target = request.file;
        t->part = request.file;
        t->part += ".part";
        std::error_code ec;
        if (t->part.has_parent_path()) std::filesystem::create_directories(t->part.parent_path(), ec);
        t->file = std::fopen(t->part.c_str(), "wb");
        if (!t->file) {
            Discard(*t);
            return Refuse(id, "cannot write " + t->part.string(), std::move(done));
        }
    }

    if (curl_multi_add_handle(M(multi_), e) != CURLM_OK) {
        Discard(*t);
        return Refuse(id, "curl_multi_add_handle failed", std::move(done));
    }
    t->done = std::move(done);
    added_ = true;
    transfers_.emplace(id, std::move(t));
    return id;
}

bool HttpClient::Cancel(RequestId id) {
    if (auto it = transfers_.find(id); it != transfers_.end()) {
        Discard(*it->second);
        transfers_.erase(it);
        return true;
    }
    for (auto it = ready_.begin(); it != ready_.end(); ++it) {
        if (it->id == id) {
            ready_.erase(it);
            return true;
        }
    }
    return false;
}

std::size_t HttpClient::Active() const {
    return transfers_.size() + ready_.size();
}

Response HttpClient::Finish(Transfer& t, int curlCode) {
    Response r;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &r.status);
    auto code = static_cast<CURLcode>(curlCode);
    if (t.file) {
        bool closed = std::fclose(t.file) == 0;
        t.file = nullptr;
        if (!closed) t.fileFailed = true;
    }
    r.text = std::move(t.body);
    if (code == CURLE_OK) {
        if (r.status >= 400) {
            r.result = Result::ProtocolError;
            r.error = "HTTP status " + std::to_string(r.status);
        } else if (t.fileFailed) {
            r.result = Result::DataProcessingError;
            r.error = "writing " + t.part.string() + " failed";
        } else {
            r.result = Result::Success;
        }
    } else if (t.tooLarge) {
        r.result = Result::DataProcessingError;
        r.error = "answer larger than " + std::to_string(options_.maxBodyBytes) + " bytes";
    } else if (t.fileFailed) {
        r.result = Result::DataProcessingError;
        r.error = "writing " + t.part.string() + " failed";
    } else {
        // An answer that is not HTTP at all, or whose encoding cannot be undone, was received but could not
        // be processed; everything else means there was no (complete) answer.
        bool unreadable = code == CURLE_WEIRD_SERVER_REPLY || code == CURLE_UNSUPPORTED_PROTOCOL ||
                          code == CURLE_BAD_CONTENT_ENCODING;
        r.result = unreadable ? Result::DataProcessingError : Result::ConnectionError;
        r.error = t.error[0] ? std::string(t.error) : std::string(curl_easy_strerror(code));
    }
    if (t.kind == Download::Image && r.result == Result::Success) {
        r.bytes.assign(r.text.begin(), r.text.end());
        r.text.clear();
    }
    if (t.kind == Download::File) {
        std::error_code ec;
        if (r.result == Result::Success) {
            std::filesystem::rename(t.part, t.target, ec);
            if (ec) {
                r.result = Result::DataProcessingError;
                r.error = "renaming " + t.part.string() + ": " + ec.message();
                std::filesystem::remove(t.part, ec);
            } else {
                r.file = t.target;
            }
        } else {
            std::filesystem::remove(t.part, ec);
        }
    }
    return r;
}

void HttpClient::Pump() {
    int running = 0;
    curl_multi_perform(M(multi_), &running);
    added_ = false;
}

void HttpClient::Collect() {
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(M(multi_), &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Transfer* raw = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&raw));
        int code = msg->data.result;
        auto it = transfers_.find(raw->id);
        if (it == transfers_.end()) continue;
        std::unique_ptr<Transfer> t = std::move(it->second);
        transfers_.erase(it);
        Response r = Finish(*t, code);
        Completion done = std::move(t->done);
        Discard(*t, true);
        ready_.push_back(Ready{t->id, std::move(r), std::move(done)});
    }
}

void HttpClient::Poll() {
    Pump();
    Collect();
    // Only what finished before this point runs now; completions of requests made by these callbacks wait
    // for a later Poll, so one Poll always ends.
    std::size_t n = ready_.size();
    for (std::size_t i = 0; i < n && !ready_.empty(); ++i) {
        Ready item = std::move(ready_.front());
        ready_.pop_front();
        if (item.done) Guarded("HttpClient completion", [&] { item.done(item.response); });
    }
    // Requests made by the callbacks go out now rather than a frame later.
    if (added_) Pump();
}

void HttpClient::Wait(std::chrono::milliseconds max) {
    if (!ready_.empty() || added_) return;
    int n = 0;
    curl_multi_poll(M(multi_), nullptr, 0, static_cast<int>(max.count()), &n);
}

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
