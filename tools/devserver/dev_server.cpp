#include "tools/devserver/dev_server.h"

#include <httplib.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "engine/crypto/crypto.h"

namespace devserver {
namespace {

// The connection that the current worker thread serves, and the bytes of the request being handled as they
// arrived. A connection's requests all run on one worker thread. Faults act on the socket itself, and the
// request log keeps headers in the order they were sent (httplib's header map sorts them).
thread_local int tSocket = -1;
thread_local std::string tRaw;
// Set by a fault answered before the request's body was read: the connection cannot carry another request.
thread_local bool tCloseAfter = false;
// The connection's number (see LogEntry::connection).
thread_local std::uint64_t tConnection = 0;
// A stale fault was met on this connection: its next request gets no answer.
thread_local bool tStale = false;
// The note of a fault that let the route answer, for the request log.
thread_local std::string tNote;
// A cut fault: body bytes the answer may still send before the connection closes; -1 for no limit.
thread_local long long tCutLeft = -1;
thread_local std::string tHeadTail;  // the end of what was written while the head is not over
thread_local bool tInBody = false;
// A norange fault: the answer is the whole body, whatever the request asked for.
thread_local bool tNoRange = false;

bool WaitFor(int sock, short events, int ms) {
    pollfd p{sock, events, 0};
    int n;
    do n = ::poll(&p, 1, ms);
    while (n < 0 && errno == EINTR);
    return n > 0;
}

// A plain socket stream with a read buffer; what it hands out is also appended to tRaw.
class CaptureStream : public httplib::Stream {
public:
    CaptureStream(int sock, int readMs, int writeMs) : sock_(sock), readMs_(readMs), writeMs_(writeMs) {}

    bool is_readable() const override { return pos_ < buf_.size() || WaitFor(sock_, POLLIN, readMs_); }
    bool is_writable() const override { return WaitFor(sock_, POLLOUT, writeMs_); }
    bool HasBuffered() const { return pos_ < buf_.size(); }

    ssize_t read(char* ptr, size_t size) override {
        if (pos_ == buf_.size()) {
            if (!WaitFor(sock_, POLLIN, readMs_)) return -1;
            buf_.resize(4096);
            ssize_t n;
            do n = ::recv(sock_, buf_.data(), buf_.size(), 0);
            while (n < 0 && errno == EINTR);
            buf_.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
            pos_ = 0;
            if (n <= 0) return n;
        }
        std::size_t k = std::min(size, buf_.size() - pos_);
        std::memcpy(ptr, buf_.data() + pos_, k);
        tRaw.append(buf_.data() + pos_, k);
        pos_ += k;
        return static_cast<ssize_t>(k);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (tCutLeft >= 0) return CutWrite(ptr, size);
        return Send(ptr, size);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { Name(::getpeername, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { Name(::getsockname, ip, port); }
    socket_t socket() const override { return sock_; }

private:
    template <class Fn>
    void Name(Fn fn, std::string& ip, int& port) const {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        if (fn(sock_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return;
        char host[NI_MAXHOST];
        char serv[NI_MAXSERV];
        if (getnameinfo(reinterpret_cast<sockaddr*>(&addr), len, host, sizeof host, serv, sizeof serv,
                        NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
            ip = host;
            port = std::atoi(serv);
        }
    }

    ssize_t Send(const char* ptr, size_t size) {
        if (!is_writable()) return -1;
        ssize_t n;
        do n = ::send(sock_, ptr, size, MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
        return n;
    }

    // The head goes out whole; of the body, only what the cut allows, and then the connection closes.
    ssize_t CutWrite(const char* ptr, size_t size) {
        std::size_t allowed = size;
        if (!tInBody) {
            std::string seen = tHeadTail + std::string(ptr, size);
            auto end = seen.find("\r\n\r\n");
            if (end == std::string::npos) {
                tHeadTail = seen.substr(seen.size() > 3 ? seen.size() - 3 : 0);
                return Send(ptr, size);
            }
            tInBody = true;
            std::size_t headInChunk = end + 4 - tHeadTail.size();
            allowed =
                headInChunk + std::min<std::size_t>(size - headInChunk, static_cast<std::size_t>(tCutLeft));
            tCutLeft -= static_cast<long long>(allowed - headInChunk);
        } else {
            allowed = std::min<std::size_t>(size, static_cast<std::size_t>(tCutLeft));
            tCutLeft -= static_cast<long long>(allowed);
        }
        if (allowed > 0) SendAll(ptr, allowed);
        if (allowed == size && tCutLeft > 0) return static_cast<ssize_t>(size);
        ::shutdown(sock_, SHUT_RDWR);
        tCloseAfter = true;
        return -1;
    }

    void SendAll(const char* ptr, std::size_t size) {
        while (size > 0) {
            ssize_t n = Send(ptr, size);
            if (n <= 0) return;
            ptr += n;
            size -= static_cast<std::size_t>(n);
        }
    }

    int sock_;
    int readMs_, writeMs_;
    std::string buf_;
    std::size_t pos_ = 0;
};

// httplib's server with a connection loop of its own, so that the handlers can reach the connection.
class SocketServer : public httplib::Server {
public:
    std::atomic<std::uint64_t> connections{0};

    // stop() closes the listening socket first; the workers finish after.
    bool Stopping() const { return svr_sock_ == INVALID_SOCKET; }

private:
    bool process_and_close_socket(socket_t sock) override {
        tSocket = sock;
        tConnection = ++connections;
        tStale = false;
        // httplib writes a head and a body separately; without this, Nagle's algorithm meets the client's
        // delayed acknowledgement and every answer waits some 40 ms.
        int one = 1;
        ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        CaptureStream strm(sock, static_cast<int>(read_timeout_sec_ * 1000 + read_timeout_usec_ / 1000),
                           static_cast<int>(write_timeout_sec_ * 1000 + write_timeout_usec_ / 1000));
        bool ok = false;
        for (std::size_t left = keep_alive_max_count_; left > 0; --left) {
            if (!strm.HasBuffered() && !WaitForRequest(sock)) break;
            tRaw.clear();
            tCloseAfter = false;
            tNote.clear();
            tCutLeft = -1;
            tHeadTail.clear();
            tInBody = false;
            tNoRange = false;
            bool closed = false;
            ok = process_request(strm, left == 1, closed, nullptr);
            if (!ok || closed || tCloseAfter) break;
        }
        tRaw.clear();
        tSocket = -1;
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
        return ok;
    }

    // An idle keep-alive connection waits for its next request until the keep-alive timeout, and gives up
    // at once when the server stops.
    bool WaitForRequest(int sock) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(keep_alive_timeout_sec_);
        while (std::chrono::steady_clock::now() < deadline) {
            if (svr_sock_ == INVALID_SOCKET) return false;
            if (WaitFor(sock, POLLIN, 20)) return true;
        }
        return false;
    }
};

// The header lines of the request being handled, in the order they arrived.
std::vector<std::pair<std::string, std::string>> RawHeaders() {
    std::vector<std::pair<std::string, std::string>> out;
    std::string_view raw = tRaw;
    auto end = raw.find("\r\n\r\n");
    if (end == std::string_view::npos) return out;
    raw = raw.substr(0, end + 2);
    auto eol = raw.find("\r\n");  // the request line
    raw.remove_prefix(eol + 2);
    while (!raw.empty()) {
        eol = raw.find("\r\n");
        std::string_view line = raw.substr(0, eol);
        raw.remove_prefix(eol + 2);
        auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
        out.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    }
    return out;
}

std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("dev server: cannot read " + p.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

rapidjson::Document ParseJson(const std::string& text, const std::string& what) {
    rapidjson::Document d;
    d.Parse(text.c_str(), text.size());
    if (d.HasParseError()) throw std::runtime_error("dev server: " + what + " is not valid JSON");
    return d;
}

std::string Compact(const rapidjson::Value& v) {
    rapidjson::StringBuffer buf;
    rapidjson::Writer<rapidjson::StringBuffer> w(buf);
    v.Accept(w);
    return std::string(buf.GetString(), buf.GetSize());
}

std::string JsonString(const std::string& s) {
    rapidjson::Value v(s.c_str(), static_cast<rapidjson::SizeType>(s.size()));
    return Compact(v);
}

std::string ErrorBody(int status, const std::string& message = {}) {
    std::string body = "{\"error\":" + std::to_string(status);
    if (!message.empty()) body += ",\"message\":" + JsonString(message);
    return body + "}";
}

bool IEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

void SendRaw(int sock, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::send(sock, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

std::optional<long long> ParseInt(const std::string& s) {
    if (s.empty() || s.size() > 18) return std::nullopt;
    std::size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size()) return std::nullopt;
    for (std::size_t j = i; j < s.size(); ++j)
        if (s[j] < '0' || s[j] > '9') return std::nullopt;
    return std::stoll(s);
}

}  // namespace

std::string UserPart(const std::string& accessKey) {
    auto first = accessKey.find('_');
    if (first == std::string::npos) return {};
    auto second = accessKey.find('_', first + 1);
    return accessKey.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
}

struct DevServer::Impl {
    Options options;
    SocketServer server;
    std::optional<engine::crypto::RsaPrivateKey> key;
    std::string configAnswer;   // {"result":"<configuration as a JSON string>"}
    std::string messageAnswer;  // the message data file as it stands
    std::string adCode;
    std::string redBag;  // a JSON value, compact

    static constexpr std::size_t kMaxLog = 20000;
    std::atomic<std::uint64_t> requests{0};
    mutable std::mutex mu;
    std::deque<Fault> faults;
    std::vector<LogEntry> log;
    std::string lastSign;
    std::map<std::string, Progress> progress;  // by the user part of the access key

    void Load() {
        const auto& dir = options.dataDir;
        auto config = ParseJson(ReadFile(dir / "game_config.json"), "game_config.json");
        configAnswer = "{\"result\":" + JsonString(Compact(config)) + "}";
        messageAnswer = ReadFile(dir / "message.json");
        ParseJson(messageAnswer, "message.json");
        auto advert = ParseJson(ReadFile(dir / "advert.json"), "advert.json");
        if (!advert.IsObject() || !advert.HasMember("adCode") || !advert["adCode"].IsString() ||
            !advert.HasMember("redBag"))
            throw std::runtime_error("dev server: advert.json needs \"adCode\" (string) and \"redBag\"");
        adCode = advert["adCode"].GetString();
        redBag = Compact(advert["redBag"]);
        key = engine::crypto::RsaPrivateKey::FromPem(ReadFile(dir / "dev_rsa_private.pem"));
    }

    void Record(const httplib::Request& req, int status, std::string note) {
        LogEntry e;
        e.method = req.method;
        e.path = req.target.empty() ? req.path : req.target;
        for (auto& [k, v] : RawHeaders()) {
            // A secret: its value never reaches the log, only the fact that it came.
            e.headers.emplace_back(k, IEquals(k, "accessKey") ? std::string("(hidden)") : v);
        }
        e.status = status;
        e.note = std::move(note);
        e.connection = tConnection;
        if (options.echo) {
            std::string line = e.method + " " + e.path + " " + std::to_string(status);
            if (!e.note.empty()) line += " (" + e.note + ")";
            for (auto& [k, v] : e.headers) line += " " + k + "=" + v;
            std::cout << line << std::endl;
        }
        std::lock_guard lock(mu);
        log.push_back(std::move(e));
        // A long-running server (or a benchmark) keeps only the recent past.
        if (log.size() > kMaxLog)
            log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(kMaxLog / 2));
    }

    // The first queued fault meant for `path` (or for any path).
    std::optional<Fault> NextFault(const std::string& path) {
        std::lock_guard lock(mu);
        for (auto it = faults.begin(); it != faults.end(); ++it) {
            if (!it->path.empty() && it->path != path) continue;
            Fault f = std::move(*it);
            faults.erase(it);
            return f;
        }
        return std::nullopt;
    }

    // Takes the request and closes its connection, answering nothing.
    httplib::Server::HandlerResponse Hang(const httplib::Request& req, httplib::Response& res,
                                          const std::string& note) {
        // Logged first: once the socket closes the client may look at the log at once.
        Record(req, 0, note);
        // Whatever of the request is still unread goes first, so that the close is a plain end of the
        // stream and not a reset.
        char sink[4096];
        while (WaitFor(tSocket, POLLIN, 0) && ::recv(tSocket, sink, sizeof sink, MSG_DONTWAIT) > 0) {
        }
        ::shutdown(tSocket, SHUT_RDWR);
        tCloseAfter = true;
        res.status = 500;
        res.set_header("X-Dev-Fault", note);
        return httplib::Server::HandlerResponse::Handled;
    }

    // A head, then body bytes until the client goes away or the server stops.
    void SendEndless() {
        SendRaw(tSocket,
                "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n");
        const std::string chunk(64 * 1024, 'x');
        while (!server.Stopping()) {
            if (!WaitFor(tSocket, POLLOUT, 100)) continue;
            ssize_t n = ::send(tSocket, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno != EAGAIN && errno != EINTR) break;
        }
        ::shutdown(tSocket, SHUT_RDWR);
    }

    static void Oversize(httplib::Response& res, std::uint64_t bytes, bool chunked) {
        auto fill = [](std::uint64_t left, httplib::DataSink& sink) {
            static const std::string block(64 * 1024, 'x');
            return sink.write(block.data(),
                              static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size())));
        };
        if (chunked) {
            res.set_chunked_content_provider("application/octet-stream",
                                             [bytes, fill](std::size_t offset, httplib::DataSink& sink) {
                                                 if (offset >= bytes) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 return fill(bytes - offset, sink);
                                             });
        } else {
            res.set_content_provider(static_cast<std::size_t>(bytes), "application/octet-stream",
                                     [fill](std::size_t, std::size_t length, httplib::DataSink& sink) {
                                         return fill(length, sink);
                                     });
        }
    }

    // Runs before routing: applies the next queued fault to every route but the admin ones.
    httplib::Server::HandlerResponse PreRoute(const httplib::Request& req, httplib::Response& res) {
        using R = httplib::Server::HandlerResponse;
        if (req.path.rfind("/__admin/", 0) == 0) return R::Unhandled;
        ++requests;
        if (tStale) return Hang(req, res, "fault: stale connection closed");
        auto fault = NextFault(req.path);
        if (!fault) return R::Unhandled;
        std::string note = std::string("fault: ") + FaultName(fault->kind);
        // Answered here, before the request's body was read: the connection cannot carry another request.
        auto answered = [&](int status) {
            res.status = status;
            res.set_header("X-Dev-Fault", FaultName(fault->kind));
            res.set_header("Connection", "close");
            tCloseAfter = true;
            Record(req, status, note);
            return R::Handled;
        };
        switch (fault->kind) {
            case FaultKind::Delay:
                std::this_thread::sleep_for(fault->delay);
                tNote = note;
                return R::Unhandled;
            case FaultKind::Fail:
                res.set_content(ErrorBody(fault->status, "injected"), "application/json");
                return answered(fault->status);
            case FaultKind::NotJson:
                res.set_content(
                    "<!DOCTYPE html><html><head><title>Sign in to the network</title></head><body>"
                    "<h1>Welcome</h1><p>Accept the terms of use to go on the Internet.</p>"
                    "<form method=\"post\" action=\"/login\"><button>Accept</button></form></body></html>",
                    "text/html; charset=utf-8");
                return answered(200);
            case FaultKind::Oversize:
                Oversize(res, fault->bytes, fault->chunked);
                return answered(200);
            case FaultKind::Stale:
                tStale = true;
                tNote = note;
                return R::Unhandled;
            case FaultKind::NoRange:
                // The request as the route sees it is the server's own copy; without its ranges the
                // route answers the whole body (and the status is put right after routing).
                const_cast<httplib::Request&>(req).ranges.clear();
                tNoRange = true;
                tNote = note;
                return R::Unhandled;
            case FaultKind::Cut:
                tCutLeft = static_cast<long long>(fault->bytes);
                tNote = note;
                return R::Unhandled;
            case FaultKind::Endless:
                Record(req, 200, note);
                SendEndless();
                tCloseAfter = true;
                res.status = 500;
                res.set_header("X-Dev-Fault", note);
                return R::Handled;
            case FaultKind::Drop:
            case FaultKind::Garbage:
            case FaultKind::Truncate:
                if (fault->kind == FaultKind::Garbage) {
                    Record(req, 0, note);
                    SendRaw(tSocket, "<html>this is not HTTP</html>\r\n\r\n");
                } else if (fault->kind == FaultKind::Truncate) {
                    Record(req, 0, note);
                    SendRaw(tSocket,
                            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n"
                            "{\"result\":");
                } else {
                    return Hang(req, res, note);
                }
                ::shutdown(tSocket, SHUT_RDWR);
                tCloseAfter = true;
                res.status = 500;
                res.set_header("X-Dev-Fault", note);
                return R::Handled;
        }
        return R::Unhandled;
    }

    void Json(httplib::Response& res, int status, const std::string& body) {
        res.status = status;
        res.set_content(body, "application/json");
    }

    static void Refuse(httplib::Response& res, int status, const std::string& why) {
        res.status = status;
        res.set_content(ErrorBody(status, why), "application/json");
        res.set_header("X-Dev-Note", why);
    }

    // The four fields of the request's sign (user part, time stamp, two of the call's own), once the sign
    // decrypts with the private key, names the user of the request's access key and was made within the
    // window; otherwise the request is refused and nothing is returned.
    std::optional<std::vector<std::string>> CheckSign(const httplib::Request& req, httplib::Response& res) {
        auto refused = [&](int status, const char* why) {
            Refuse(res, status, why);
            return std::nullopt;
        };
        std::string sign = req.get_header_value("sign");
        if (sign.empty()) return refused(401, "missing sign");
        std::string text;
        try {
            text = engine::crypto::AsText(key->DecryptPkcs1v15(engine::crypto::Base64Decode(sign)));
        } catch (const std::exception&) {
            return refused(403, "sign does not decrypt");
        }
        {
            std::lock_guard lock(mu);
            lastSign = text;
        }
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (;;) {
            auto dash = text.find('-', start);
            fields.push_back(
                text.substr(start, dash == std::string::npos ? std::string::npos : dash - start));
            if (dash == std::string::npos) break;
            start = dash + 1;
        }
        if (fields.size() != 4) return refused(403, "sign text needs four fields");
        std::string accessKey = req.get_header_value("accessKey");
        if (accessKey.find('_') == std::string::npos || fields[0] != UserPart(accessKey))
            return refused(403, "sign user does not match the access key");
        auto stamp = ParseInt(fields[1]);
        long long now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
        if (!stamp || std::llabs(now - *stamp) > options.signWindow.count())
            return refused(403, "sign time stamp outside the window");
        return fields;
    }

    void AdVideo(const httplib::Request& req, httplib::Response& res) {
        auto position = ParseInt(req.get_param_value("position"));
        if (!position) return Refuse(res, 400, "position must be an integer");
        auto fields = CheckSign(req, res);
        if (!fields) return;
        if ((*fields)[2] != adCode) return Refuse(res, 403, "unknown advert code");
        Json(res, 200,
             "{\"result\":{\"redBag\":" + redBag + ",\"position\":" + std::to_string(*position) + "}}");
    }

    // A player's progress: the form fields "level" and "coins", which the sign's own two fields must
    // repeat, so that the values cannot be changed without making a new sign. A save older than the one
    // stored is refused; the same save again (a retry whose answer was lost) is answered as before.
    void SaveProgress(const httplib::Request& req, httplib::Response& res) {
        auto level = ParseInt(req.get_param_value("level"));
        auto coins = ParseInt(req.get_param_value("coins"));
        if (!level || !coins || *level < 0 || *coins < 0)
            return Refuse(res, 400, "level and coins must be whole numbers, not negative");
        auto fields = CheckSign(req, res);
        if (!fields) return;
        if ((*fields)[2] != std::to_string(*level) || (*fields)[3] != std::to_string(*coins))
            return Refuse(res, 403, "sign does not match the progress");
        Progress saved{*level, *coins, *ParseInt((*fields)[1])};
        {
            std::lock_guard lock(mu);
            auto [it, fresh] = progress.try_emplace((*fields)[0], saved);
            if (!fresh) {
                if (saved.stamp < it->second.stamp)
                    return Refuse(res, 409, "an older save than the one stored");
                it->second = saved;
            }
        }
        Json(res, 200,
             "{\"result\":{\"level\":" + std::to_string(saved.level) +
                 ",\"coins\":" + std::to_string(saved.coins) + "}}");
    }

    void Admin(const httplib::Request& req, httplib::Response& res);
    void Routes();
};

void DevServer::Impl::Admin(const httplib::Request& req, httplib::Response& res) {
    std::string what = req.matches[1];
    if (FaultKindNamed(what)) {
        std::map<std::string, std::string> params(req.params.begin(), req.params.end());
        std::string error;
        auto asked = MakeFault(what, params, &error);
        if (!asked) return Json(res, 400, ErrorBody(400, error));
        std::lock_guard lock(mu);
        for (int i = 0; i < asked->count; ++i) faults.push_back(asked->fault);
        return Json(res, 200, "{\"queued\":" + std::to_string(faults.size()) + "}");
    }
    if (what == "stats") {
        return Json(res, 200,
                    "{\"requests\":" + std::to_string(requests.load()) +
                        ",\"connections\":" + std::to_string(server.connections.load()) + "}");
    }
    if (what == "reset") {
        std::lock_guard lock(mu);
        faults.clear();
        log.clear();
        lastSign.clear();
        progress.clear();
        return Json(res, 200, "{}");
    }
    if (what == "progress") {
        std::string body = "{";
        std::lock_guard lock(mu);
        for (auto& [user, p] : progress) {
            if (body.size() > 1) body += ",";
            body += JsonString(user) + ":{\"level\":" + std::to_string(p.level) +
                    ",\"coins\":" + std::to_string(p.coins) + "}";
        }
        return Json(res, 200, body + "}");
    }
    if (what == "log") {
        rapidjson::StringBuffer buf;
        rapidjson::Writer<rapidjson::StringBuffer> w(buf);
        std::lock_guard lock(mu);
        w.StartArray();
        for (auto& e : log) {
            w.StartObject();
            w.Key("method"), w.String(e.method.c_str());
            w.Key("path"), w.String(e.path.c_str());
            w.Key("status"), w.Int(e.status);
            w.Key("note"), w.String(e.note.c_str());
            w.Key("connection"), w.Uint64(e.connection);
            w.Key("headers"), w.StartObject();
            for (auto& [k, v] : e.headers) w.Key(k.c_str()), w.String(v.c_str());
            w.EndObject();
            w.EndObject();
        }
        w.EndArray();
        return Json(res, 200, std::string(buf.GetString(), buf.GetSize()));
    }
    Json(res, 404, ErrorBody(404, "unknown admin route"));
}

void DevServer::Impl::Routes() {
    server.set_pre_routing_handler(
        [this](const httplib::Request& req, httplib::Response& res) { return PreRoute(req, res); });
    auto config = [this](const httplib::Request&, httplib::Response& res) { Json(res, 200, configAnswer); };
    server.Post("/vantigo/game/config", config);
    server.Get("/vantigo/game/config", config);
    server.Post("/vantigo/game/message",
                [this](const httplib::Request&, httplib::Response& res) { Json(res, 200, messageAnswer); });
    server.Post("/vantigo/look/ad/video",
                [this](const httplib::Request& req, httplib::Response& res) { AdVideo(req, res); });
    server.Post("/vantigo/game/progress",
                [this](const httplib::Request& req, httplib::Response& res) { SaveProgress(req, res); });
    server.Post("/vantigo/game/sync", [this](const httplib::Request&, httplib::Response& res) {
        Json(res, 200, "{\"result\":0}");
    });
    // A plain echo of what arrived, for transport tests: method, body and form fields.
    server.Post("/vantigo/echo", [this](const httplib::Request& req, httplib::Response& res) {
        rapidjson::StringBuffer buf;
        rapidjson::Writer<rapidjson::StringBuffer> w(buf);
        w.StartObject();
        w.Key("method"), w.String(req.method.c_str());
        w.Key("body"), w.String(req.body.c_str(), static_cast<rapidjson::SizeType>(req.body.size()));
        w.Key("contentType"), w.String(req.get_header_value("Content-Type").c_str());
        w.Key("params"), w.StartObject();
        for (auto& [k, v] : req.params) w.Key(k.c_str()), w.String(v.c_str());
        w.EndObject();
        w.EndObject();
        Json(res, 200, std::string(buf.GetString(), buf.GetSize()));
    });
    server.Post(R"(/__admin/(\w+))",
                [this](const httplib::Request& req, httplib::Response& res) { Admin(req, res); });
    server.Get(R"(/__admin/(\w+))",
               [this](const httplib::Request& req, httplib::Response& res) { Admin(req, res); });
    server.set_error_handler([this](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty()) res.set_content(ErrorBody(res.status), "application/json");
    });
    // Recorded before the answer is written, so that a client that has its answer finds the request logged.
    server.set_post_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (req.path.rfind("/__admin/", 0) == 0 || res.has_header("X-Dev-Fault")) return;
        if (tNoRange && res.status == 206) {
            res.status = 200;
            res.headers.erase("Content-Range");
        }
        std::string note = res.get_header_value("X-Dev-Note");
        Record(req, res.status, note.empty() ? tNote : note);
    });
    if (!options.contentDir.empty()) {
        if (!server.set_mount_point(options.contentPrefix, options.contentDir.string()))
            throw std::runtime_error("dev server: cannot serve " + options.contentDir.string());
    }
    // Long keep-alive series: a client that sends many requests in a row keeps one connection.
    server.set_keep_alive_max_count(100000);
    server.new_task_queue = [] { return new httplib::ThreadPool(16); };
}

DevServer::DevServer(Options options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
}

DevServer::~DevServer() {
    Stop();
}

int DevServer::Start() {
    if (thread_.joinable()) return port_;
    impl_->Load();
    impl_->Routes();
    auto& o = impl_->options;
    if (o.port == 0) {
        port_ = impl_->server.bind_to_any_port(o.host);
    } else {
        port_ = impl_->server.bind_to_port(o.host, o.port) ? o.port : -1;
    }
    if (port_ <= 0)
        throw std::runtime_error("dev server: cannot bind " + o.host + ":" + std::to_string(o.port));
    thread_ = std::thread([this] { impl_->server.listen_after_bind(); });
    // stop() is a no-op until the loop runs, so Stop right after Start would wait for ever.
    while (!impl_->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return port_;
}

void DevServer::Stop() {
    if (!thread_.joinable()) return;
    impl_->server.stop();
    thread_.join();
}

std::string DevServer::BaseUrl() const {
    return "http://" + impl_->options.host + ":" + std::to_string(port_);
}

void DevServer::Inject(Fault fault, int count) {
    std::lock_guard lock(impl_->mu);
    for (int i = 0; i < count; ++i) impl_->faults.push_back(fault);
}

void DevServer::ClearFaults() {
    std::lock_guard lock(impl_->mu);
    impl_->faults.clear();
}

std::vector<LogEntry> DevServer::Log() const {
    std::lock_guard lock(impl_->mu);
    return impl_->log;
}

void DevServer::ClearLog() {
    std::lock_guard lock(impl_->mu);
    impl_->log.clear();
}

std::uint64_t DevServer::Requests() const {
    return impl_->requests.load();
}

std::uint64_t DevServer::Connections() const {
    return impl_->server.connections.load();
}

std::optional<Progress> DevServer::SavedProgress(const std::string& user) const {
    std::lock_guard lock(impl_->mu);
    auto it = impl_->progress.find(user);
    if (it == impl_->progress.end()) return std::nullopt;
    return it->second;
}

std::string DevServer::LastSignText() const {
    std::lock_guard lock(impl_->mu);
    return impl_->lastSign;
}

}  // namespace devserver
