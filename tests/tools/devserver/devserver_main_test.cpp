// The vok-devserver executable as a developer runs it: a port of its choosing printed on standard output,
// admin routes over HTTP, static content, a clean stop on SIGTERM.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <regex>

#include "engine/http/http_client.h"
#include "tests/engine/http/pump.h"
#include "tests/support/temp_dir.h"
#include "tools/devserver/dev_server.h"
#include "tools/devserver/fault.h"

using namespace engine::http;

namespace {

// A pid that isn't positive means nothing was started, which the tests check before using the
// rest.
struct Child {
    pid_t pid = -1;
    std::FILE* out = nullptr;
};

// Starts the server with its standard output going into a pipe. The caller takes over both parts
// of the result: it has to wait for the pid and close the stream.
Child Spawn(const std::vector<std::string>& args) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    pid_t pid = ::fork();
    // The child keeps only descriptor 1 as its way into the pipe. If execv fails it leaves with
    // 127 through _exit, which skips the exit handlers and buffered output copied from the test
    // process.
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        ::close(fds[1]);
        // execv wants a null-terminated array of writable pointers. They point into bin and args,
        // which stay in place until the program is replaced.
        std::vector<char*> argv;
        std::string bin = VOK_DEVSERVER_BIN;
        argv.push_back(bin.data());
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(bin.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    // The parent's copy of the write end is closed by now; while it stayed open, reading to the
    // end of the output would never finish.
    return {pid, ::fdopen(fds[0], "r")};
}

// Gives the exit code, or -1 when a signal ended the process. An expected 0 after SIGTERM
// therefore proves that the server handled the signal and left by itself.
int Wait(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class DevServerProcess : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir / "levels");
        std::ofstream(dir / "levels" / "one.json") << "{\"level\":1}";
    }
    // Port 0 lets the system pick a free port, which the server prints. The assertions return only
    // from Launch, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
    void Launch(std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--port", "0", "--quiet", "--content", dir.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        child = Spawn(args);
        ASSERT_GT(child.pid, 0);
        char line[256] = {};
        // Blocks until the first line arrives, so no request is sent before the server has
        // announced its port.
        ASSERT_NE(std::fgets(line, sizeof line, child.out), nullptr);
        std::cmatch m;
        ASSERT_TRUE(std::regex_match(line, m, std::regex("listening on 127\\.0\\.0\\.1:(\\d+)\n"))) << line;
        base = "http://127.0.0.1:" + m[1].str();
    }
    void TearDown() override {
        // The check matters beyond tidiness: kill with a pid of -1 would signal every process the
        // user may signal.
        if (child.pid > 0) {
            ::kill(child.pid, SIGTERM);
            // Waits before the stream is closed, so the server still has a reader for anything it
            // prints while stopping.
            EXPECT_EQ(Wait(child.pid), 0);
        }
        if (child.out) std::fclose(child.out);
    }

    Response Run(Method method, const std::string& path, Fields headers = {}) {
        Request r;
        r.method = method;
        r.url = base + path;
        r.headers = std::move(headers);
        return testing_http::RunToEnd(client, std::move(r));
    }

    testing_support::TempDir dir{"devserver"};
    Child child;
    std::string base;
    HttpClient client;
};

}  // namespace

TEST_F(DevServerProcess, ServesTheContractAdminFaultsAndContent) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    Response r = Run(Method::Post, "/vantigo/game/config", {{"accessKey", "secret_42"}, {"env", "test"}});
    EXPECT_EQ(r.result, Result::Success);
    EXPECT_EQ(r.text.rfind("{\"result\":\"{", 0), 0u) << r.text;

    // A count of 2 spends itself on the next two requests, which get 502; the third is answered
    // normally with 200.
    EXPECT_EQ(Run(Method::Post, "/__admin/fail?count=2&status=502").result, Result::Success);
    EXPECT_EQ(Run(Method::Post, "/vantigo/game/message").status, 502);
    EXPECT_EQ(Run(Method::Post, "/vantigo/game/message").status, 502);
    EXPECT_EQ(Run(Method::Post, "/vantigo/game/message").status, 200);
    EXPECT_EQ(Run(Method::Post, "/vantigo/look/ad/video?position=1").status, 401) << "no sign";

    r = Run(Method::Get, "/content/levels/one.json");
    EXPECT_EQ(r.text, "{\"level\":1}");
    EXPECT_EQ(Run(Method::Get, "/content/../levels/one.json").result, Result::ProtocolError);

    r = Run(Method::Get, "/__admin/log");
    // The key sent with the first request must show in the log as a field whose value is hidden.
    EXPECT_NE(r.text.find("\"accessKey\":\"(hidden)\""), std::string::npos) << r.text;
    EXPECT_EQ(r.text.find("secret_42"), std::string::npos) << "the access key never reaches the log";
    EXPECT_NE(r.text.find("\"note\":\"fault: fail\""), std::string::npos);
}

// Faults queued on the command line wait for their path; the counters see every request, faulted or not.
TEST_F(DevServerProcess, FaultsFromTheCommandLineAndTheCounters) {
    ASSERT_NO_FATAL_FAILURE(
        Launch({"--fault", "fail?status=503&path=/vantigo/game/message", "--fault", "notjson"}));
    // The "notjson" fault names no path, so it takes the first request, and still with status 200.
    // The 503 was queued earlier but waits for its own path, which the next request hits.
    Response r = Run(Method::Post, "/vantigo/game/config");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.text.rfind("<!DOCTYPE html>", 0), 0u) << "the captive portal's page meets the first request";
    EXPECT_EQ(Run(Method::Post, "/vantigo/game/message").status, 503);
    EXPECT_EQ(Run(Method::Post, "/vantigo/game/message").status, 200);
    EXPECT_EQ(Run(Method::Post, "/__admin/nosuchfault").status, 404);
    EXPECT_EQ(Run(Method::Post, "/__admin/cut").status, 400) << "cut needs its byte count";
    r = Run(Method::Get, "/__admin/stats");
    // The three are one request for config and two for message; the admin requests, including this
    // one, aren't counted.
    EXPECT_EQ(r.text.rfind("{\"requests\":3,\"connections\":", 0), 0u) << r.text;
}

// An endless answer to a client that stopped reading must not keep the server from stopping.
TEST(DevServerFaults, StopsWhileAnEndlessAnswerIsGoingOut) {
    devserver::Options o;
    // The test needs VOK_SOURCE_DIR in the environment to find the server's data.
    o.dataDir = std::filesystem::path(std::getenv("VOK_SOURCE_DIR")) / "game" / "server";
    devserver::DevServer server(o);
    int port = server.Start();
    server.Inject({devserver::FaultKind::Endless});
    int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    std::string request = "GET /vantigo/game/config HTTP/1.1\r\nHost: x\r\n\r\n";
    ASSERT_EQ(::send(sock, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
    char buf[4096];
    // One read proves that the answer is under way. Nothing is read after it, so the socket's
    // buffers fill and the server is left with data it can't send.
    ASSERT_GT(::recv(sock, buf, sizeof buf, 0), 0) << "the answer has begun";
    // Stop runs on another thread, so a server that hangs shows up as a failed ten-second wait and
    // doesn't block at this line.
    auto stopped = std::async(std::launch::async, [&] { server.Stop(); });
    EXPECT_EQ(stopped.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    ::close(sock);
    // The task uses the server by reference, so it has to finish before the server goes out of
    // scope. The socket is closed first, which frees a send that is still stuck.
    stopped.wait();
}

TEST(DevServerArgs, HelpNamesEveryFault) {
    Child c = Spawn({"--help"});
    ASSERT_GT(c.pid, 0);
    // The output is read to its end before the wait, because a child blocked on a full pipe would
    // never exit.
    std::string help;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, c.out)) help.append(buf, n);
    std::fclose(c.out);
    EXPECT_EQ(Wait(c.pid), 0);
    // The loop runs from 0 up to and including Cut, so it relies on Cut being the last kind; one
    // added after it would go unchecked.
    for (int k = 0; k <= static_cast<int>(devserver::FaultKind::Cut); ++k) {
        std::string name = devserver::FaultName(static_cast<devserver::FaultKind>(k));
        // The spaces around the name keep it from matching inside a longer word.
        EXPECT_NE(help.find("  " + name + " "), std::string::npos) << name;
    }
}

TEST(DevServerArgs, BadArgumentsExitWithUsage) {
    // The first row spells out its type, and the compiler takes the type of the other rows from
    // it. Port 99999 is a number but above 65535, the highest port.
    for (auto args : {std::vector<std::string>{"--port", "99999"},
                      {"--nope"},
                      {"--port"},
                      {"--fault", "nope"},
                      {"--fault", "fail?count=x"},
                      {"--fault", "delay?ms"}}) {
        Child c = Spawn(args);
        ASSERT_GT(c.pid, 0);
        // The usage error has its own code, 2, so a program that couldn't be started, which gives
        // 127, isn't mistaken for it.
        EXPECT_EQ(Wait(c.pid), 2);
        std::fclose(c.out);
    }
}
