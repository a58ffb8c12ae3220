// A local game server for development and tests: it speaks the game server's HTTP contract on loopback,
// verifies request signs with the development private key, serves a content folder, and injects faults on
// request so that the client's retry and failure paths can be driven for real.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tools/devserver/fault.h"

namespace devserver {

struct Options {
    std::string host = "127.0.0.1";
    int port = 0;  // 0: the system picks a free port
    // Folder with the server's own data: game_config.json, message.json, advert.json, dev_rsa_private.pem.
    std::filesystem::path dataDir;
    // Served as static files under contentPrefix when not empty.
    std::filesystem::path contentDir;
    std::string contentPrefix = "/content";
    // How far a sign's time stamp may be from the server's clock.
    std::chrono::milliseconds signWindow{std::chrono::minutes(5)};
    // Print each request line to standard output.
    bool echo = false;
};

struct LogEntry {
    std::string method;
    std::string path;                                          // with the query
    std::vector<std::pair<std::string, std::string>> headers;  // the access key's value reads "(hidden)"
    int status = 0;
    std::string note;  // the fault applied, or why a sign was refused
    // The connection it came on, numbered from 1 in the order they were accepted: requests that share a
    // number came on one kept-alive connection.
    std::uint64_t connection = 0;
};

// What the progress route stored for a user: the level reached, the coins, and the sign's time stamp.
struct Progress {
    long long level = 0;
    long long coins = 0;
    long long stamp = 0;
};

class DevServer {
public:
    explicit DevServer(Options options);
    ~DevServer();
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    // Loads the data, binds and starts serving on a thread of its own. Returns the port. Throws on failure.
    int Start();
    void Stop();
    int Port() const { return port_; }
    std::string BaseUrl() const;  // "http://127.0.0.1:PORT"

    // The next `count` requests (admin routes excepted) each meet `fault`, in the order queued.
    void Inject(Fault fault, int count = 1);
    void ClearFaults();

    std::vector<LogEntry> Log() const;
    void ClearLog();
    // Requests that reached the server (admin routes excepted), faulted ones included, since Start; and
    // connections accepted. Neither is trimmed like the log.
    std::uint64_t Requests() const;
    std::uint64_t Connections() const;
    // The decrypted text of the last sign a signed route accepted or refused ("" when none decrypted).
    std::string LastSignText() const;
    // The progress stored for the user part of an access key, if any.
    std::optional<Progress> SavedProgress(const std::string& user) const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    std::thread thread_;
    int port_ = 0;
};

// The user part of an access key: the text between its first and second "_" ("" when it has none).
std::string UserPart(const std::string& accessKey);

}  // namespace devserver
