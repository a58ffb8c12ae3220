#include "engine/http/http_client.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <thread>

#include "engine/core/log.h"
#include "tests/engine/http/pump.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/devserver/test_server.h"

using namespace engine::http;
using namespace std::chrono_literals;
using devserver::Fault;
using devserver::FaultKind;
using testing_http::PollFor;
using testing_http::PollUntil;
using testing_support::PumpUntil;

namespace engine::http {
// Readable names in failure messages.
void PrintTo(Result r, std::ostream* os) {
    *os << ResultName(r);
}
void PrintTo(Failure f, std::ostream* os) {
    *os << FailureName(f);
}
}  // namespace engine::http

namespace {

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override { server = testing_devserver::StartServer(); }

    std::string Url(const std::string& path) const { return server->BaseUrl() + path; }

    Response Run(Request r) { return testing_http::RunToEnd(client, std::move(r)); }

    Request Post(const std::string& path) {
        Request r;
        r.method = Method::Post;
        r.url = Url(path);
        return r;
    }

    std::unique_ptr<devserver::DevServer> server;
    HttpClient client;
};

}  // namespace

TEST_F(HttpClientTest, GetsAndPostsText) {
    Request get;
    get.url = Url("/vantigo/game/config");
    Response r = Run(get);
    EXPECT_EQ(r.result, Result::Success);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.text.rfind("{\"result\":\"{", 0), 0u) << r.text;

    r = Run(Post("/vantigo/game/message"));
    EXPECT_EQ(r.result, Result::Success);
    EXPECT_NE(r.text.find("\"userId\""), std::string::npos);
}

TEST_F(HttpClientTest, FormFieldsArePercentEncodedUtf8AndAnEmptyFormSendsNoBody) {
    Request withForm = Post("/vantigo/echo");
    withForm.form = {{"b", "x y"}, {"a", "é&="}, {"k ey", ""}};
    Response r = Run(withForm);
    ASSERT_EQ(r.result, Result::Success);
    EXPECT_NE(r.text.find("\"body\":\"b=x%20y&a=%C3%A9%26%3D&k%20ey=\""), std::string::npos) << r.text;
    EXPECT_NE(r.text.find("\"contentType\":\"application/x-www-form-urlencoded\""), std::string::npos);
    EXPECT_NE(r.text.find("\"a\":\"é&=\""), std::string::npos) << "the server decodes what was sent";

    r = Run(Post("/vantigo/echo"));
    ASSERT_EQ(r.result, Result::Success);
    EXPECT_NE(r.text.find("\"method\":\"POST\",\"body\":\"\",\"contentType\":\"\""), std::string::npos)
        << r.text;
    auto log = server->Log();
    ASSERT_FALSE(log.empty());
    bool zeroLength = false;
    for (auto& [k, v] : log.back().headers) zeroLength |= (k == "Content-Length" && v == "0");
    EXPECT_TRUE(zeroLength);
}

TEST_F(HttpClientTest, HeadersGoOutInTheCallersOrder) {
    Request r = Post("/vantigo/game/sync");
    r.headers = {{"zeta", "1"}, {"Alpha", "2"}, {"mid", ""}, {"appVersion", "1.2.3"}, {"alpha2", "ü"}};
    ASSERT_EQ(Run(r).result, Result::Success);
    std::vector<std::pair<std::string, std::string>> ours;
    for (auto& h : testing_devserver::LastHeaders(*server))
        for (auto& want : r.headers)
            if (h.first == want.first) ours.push_back(h);
    EXPECT_EQ(ours, r.headers);
}

TEST_F(HttpClientTest, OutcomesMapToResultKinds) {
    struct Case {
        const char* name;
        std::optional<Fault> fault;
        Result want;
        Failure failure;
        long status;
    };
    const std::vector<Case> cases = {
        {"error status", Fault{FaultKind::Fail, 500, {}}, Result::ProtocolError, Failure::Status, 500},
        {"client error status", Fault{FaultKind::Fail, 404, {}}, Result::ProtocolError, Failure::Status, 404},
        {"dropped connection", Fault{FaultKind::Drop, 0, {}}, Result::ConnectionError,
         Failure::ConnectionLost, 0},
        {"closed mid-answer", Fault{FaultKind::Truncate, 0, {}}, Result::ConnectionError,
         Failure::ConnectionLost, 200},
        {"not HTTP", Fault{FaultKind::Garbage, 0, {}}, Result::DataProcessingError, Failure::Unreadable, 0},
        {"slow but in time", Fault{FaultKind::Delay, 0, 50ms}, Result::Success, Failure::None, 200},
        // A captive portal's page is a success as far as the transport goes; its reader must judge it.
        {"portal page", Fault{FaultKind::NotJson}, Result::Success, Failure::None, 200},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fault) server->Inject(*c.fault);
        Response r = Run(Post("/vantigo/game/config"));
        EXPECT_EQ(r.result, c.want) << r.error;
        EXPECT_EQ(r.failure, c.failure) << FailureName(r.failure);
        EXPECT_EQ(r.status, c.status);
        if (c.want != Result::Success) {
            EXPECT_FALSE(r.error.empty());
        }
        if (c.want == Result::ProtocolError) {
            EXPECT_NE(r.text.find("\"error\""), std::string::npos) << "the error body is kept";
        }
    }
    // A route the server does not have is an error status too.
    EXPECT_EQ(Run(Post("/vantigo/nothing")).result, Result::ProtocolError);
}

TEST_F(HttpClientTest, TimeoutsAndRefusedConnectionsAreConnectionErrors) {
    server->Inject({devserver::FaultKind::Delay, 0, 600ms});
    Request slow = Post("/vantigo/game/config");
    slow.timeout = 200ms;
    Response r = Run(slow);
    EXPECT_EQ(r.result, Result::ConnectionError);
    EXPECT_EQ(r.failure, Failure::TimedOut);
    EXPECT_NE(r.error.find("timed out"), std::string::npos) << r.error;

    std::string deadUrl = Url("/vantigo/game/config");
    server->Stop();
    Request dead;
    dead.url = deadUrl;
    r = Run(dead);
    EXPECT_EQ(r.result, Result::ConnectionError);
    EXPECT_EQ(r.failure, Failure::Refused);
}

TEST_F(HttpClientTest, RequestsThatCannotBeMadeFailLaterWithoutReachingTheServer) {
    Request noUrl;
    Request noFile = Post("/vantigo/game/config");
    noFile.download = Download::File;
    Request resumeText = Post("/vantigo/game/config");
    resumeText.resumeFrom = 10;
    for (auto& r : {noUrl, noFile, resumeText}) {
        bool called = false;
        Response got;
        client.Send(r, [&](const Response& resp) {
            called = true;
            got = resp;
        });
        EXPECT_FALSE(called) << "never from inside Send";
        client.Poll();
        ASSERT_TRUE(called);
        EXPECT_EQ(got.result, Result::DataProcessingError);
        EXPECT_EQ(got.failure, Failure::BadRequest);
        EXPECT_FALSE(got.error.empty());
    }
    EXPECT_TRUE(server->Log().empty());
}

// A header that cannot go out as it stands stays behind, named in one warning; its value (a device entry
// may hold a secret) never reaches the log, and neither that request nor any later one is refused.
TEST_F(HttpClientTest, AHeaderThatCannotBeSentIsLeftOutAndTheRequestsGoOn) {
    engine::log::Capture cap;
    Request r = Post("/vantigo/game/sync");
    r.headers = {{"good", "1"},       {"crlf", "s3cret\r\nInjected: 1"},
                 {"lf", "s3cret\nx"}, {"nul", std::string("s3cret\0x", 8)},
                 {"bad name", "v"},   {"", "v"},
                 {"tail", "2"}};
    for (int i = 0; i < 2; ++i) {
        Response got = Run(r);
        ASSERT_EQ(got.result, Result::Success) << got.error;
        std::vector<std::pair<std::string, std::string>> ours;
        for (auto& h : testing_devserver::LastHeaders(*server))
            if (h.first == "good" || h.first == "tail" || h.first == "crlf" || h.first == "lf" ||
                h.first == "nul" || h.first == "Injected" || h.first.find(' ') != std::string::npos)
                ours.push_back(h);
        EXPECT_EQ(ours, (Fields{{"good", "1"}, {"tail", "2"}}));
    }
    EXPECT_EQ(server->Requests(), 2u);
    for (const char* name : {"\"crlf\"", "\"lf\"", "\"nul\"", "\"bad name\"", "\"\""})
        EXPECT_EQ(cap.Count(std::string("header ") + name + " left out"), 1u)
            << name << ": once, however often";
    EXPECT_FALSE(cap.Contains("s3cret"));
}

// The transfer goes on by itself between frames; its completion still waits for Poll, on the thread that
// polls.
TEST_F(HttpClientTest, TransfersGoOnWithoutPollingAndCompleteOnlyInPoll) {
    bool called = false;
    std::thread::id ranOn;
    client.Send(Post("/vantigo/game/config"), [&](const Response& r) {
        called = r.result == Result::Success;
        ranOn = std::this_thread::get_id();
    });
    PumpUntil([&] { return !server->Log().empty(); }, 5s, [] { std::this_thread::sleep_for(1ms); });
    ASSERT_EQ(server->Log().size(), 1u) << "the request went out without a Poll";
    // The answer arrives without a Poll too: once Wait has seen it, one Poll runs the completion.
    EXPECT_TRUE(PumpUntil([&] { return called; }, 5s,
                          [&] {
                              client.Wait(50ms);
                              EXPECT_FALSE(called);
                              client.Poll();
                          }));
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_EQ(client.Active(), 0u);

    // After a loop that waited, frames that only poll still see their transfers move on.
    for (int i = 0; i < 3; ++i) {
        called = false;
        client.Send(Post("/vantigo/game/message"),
                    [&](const Response& r) { called = r.result == Result::Success; });
        EXPECT_TRUE(PumpUntil([&] { return called; }, 5s,
                              [&] {
                                  std::this_thread::sleep_for(2ms);
                                  client.Poll();
                              }));
    }
}

// A kept-alive connection that the server closes after reading the request: the try fails, and the
// server sees exactly the requests that were tried. Connections are reused otherwise.
TEST_F(HttpClientTest, ATryOnAClosedKeptAliveConnectionFailsAndIsNotSentAgain) {
    for (Method method : {Method::Post, Method::Get}) {
        SCOPED_TRACE(method == Method::Post ? "POST" : "GET");
        server->ClearLog();
        std::uint64_t before = server->Requests();
        Request r = Post("/vantigo/game/config");
        r.method = method;
        server->Inject({FaultKind::Stale});
        EXPECT_EQ(Run(r).result, Result::Success);
        Response failed = Run(r);
        EXPECT_EQ(failed.result, Result::ConnectionError) << failed.error;
        EXPECT_EQ(failed.failure, Failure::ConnectionLost);
        EXPECT_EQ(server->Requests(), before + 2) << "one try, one request on the wire";
        // The caller's own next try goes on a new connection, which is then kept.
        EXPECT_EQ(Run(r).result, Result::Success);
        EXPECT_EQ(Run(r).result, Result::Success);
        EXPECT_EQ(server->Requests(), before + 4);
        auto log = server->Log();
        ASSERT_EQ(log.size(), 4u);
        EXPECT_EQ(log[0].connection, log[1].connection) << "the failed try went on the kept-alive connection";
        EXPECT_EQ(log[1].status, 0);
        EXPECT_NE(log[2].connection, log[1].connection);
        EXPECT_EQ(log[3].connection, log[2].connection) << "reuse goes on";
    }
}

// However a body goes past its limit (announced, chunked, endless), the transfer stops there, in memory
// and on disk, and says why.
TEST_F(HttpClientTest, BodiesPastTheirLimitStopAndFail) {
    testing_support::TempDir dir("http-limit");
    struct Case {
        const char* name;
        Fault fault;
        Download download;
        Result want;
    };
    const std::vector<Case> cases = {
        {"announced length", Fault{FaultKind::Oversize, 200, {}, 5000}, Download::Text,
         Result::DataProcessingError},
        {"chunked", Fault{FaultKind::Oversize, 200, {}, 5000, true}, Download::Text,
         Result::DataProcessingError},
        {"endless", Fault{FaultKind::Endless}, Download::Text, Result::DataProcessingError},
        {"endless into a file", Fault{FaultKind::Endless}, Download::File, Result::DataProcessingError},
        {"announced into a file", Fault{FaultKind::Oversize, 200, {}, 5000}, Download::File,
         Result::DataProcessingError},
        {"exactly the limit", Fault{FaultKind::Oversize, 200, {}, 4096, true}, Download::File,
         Result::Success},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        server->Inject(c.fault);
        Request r = Post("/vantigo/game/sync");
        r.maxBodyBytes = 4096;
        r.download = c.download;
        r.file = dir / "body.bin";
        Response got = Run(r);
        EXPECT_EQ(got.result, c.want) << got.error;
        if (c.want == Result::Success) {
            EXPECT_EQ(std::filesystem::file_size(r.file), 4096u);
            continue;
        }
        EXPECT_EQ(got.failure, Failure::TooLarge);
        EXPECT_NE(got.error.find("4096"), std::string::npos) << got.error;
        EXPECT_LE(got.text.size(), 4096u);
        EXPECT_FALSE(std::filesystem::exists(r.file));
        EXPECT_FALSE(std::filesystem::exists(PartFile(r.file)));
    }
}

TEST_F(HttpClientTest, CancelAndDestructionDropTransfersWithoutCallingBack) {
    server->Inject({devserver::FaultKind::Delay, 0, 300ms}, 3);
    int calls = 0;
    auto id = client.Send(Post("/vantigo/game/config"), [&](const Response&) { ++calls; });
    client.Poll();
    EXPECT_TRUE(client.Cancel(id));
    EXPECT_FALSE(client.Cancel(id));
    EXPECT_FALSE(client.Cancel(12345));
    {
        HttpClient doomed;
        doomed.Send(Post("/vantigo/game/config"), [&](const Response&) { ++calls; });
        doomed.Send(Post("/vantigo/game/message"), [&](const Response&) { ++calls; });
        doomed.Poll();
    }
    // Gone with a file download streaming in and an answer that came but was never polled for.
    testing_support::TempDir dir("http-doomed");
    const auto file = dir / "sync.bin";
    {
        HttpClient doomed;
        server->Inject({FaultKind::Endless, 0, {}, 0, false, "/vantigo/game/sync"});
        Request endless = Post("/vantigo/game/sync");
        endless.download = Download::File;
        endless.file = file;
        doomed.Send(endless, [&](const Response&) { ++calls; });
        doomed.Send(Post("/vantigo/game/message"), [&](const Response&) { ++calls; });
        std::error_code ec;
        EXPECT_TRUE(PumpUntil([&] { return std::filesystem::file_size(PartFile(file), ec) >= 100000; }, 5s,
                              [&] { doomed.Wait(5ms); }));
    }
    EXPECT_FALSE(std::filesystem::exists(PartFile(file)));
    PollFor(client, 500ms);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(client.Active(), 0u);
}

TEST_F(HttpClientTest, ACallbackThatThrowsIsLoggedAndOthersStillRun) {
    engine::log::Capture cap;
    int ran = 0;
    client.Send(Post("/vantigo/game/config"), [&](const Response&) { throw std::runtime_error("boom"); });
    client.Send(Post("/vantigo/game/message"), [&](const Response&) { ++ran; });
    // A completion may start the next request: it goes out and completes in a later Poll.
    client.Send(Post("/vantigo/game/sync"), [&](const Response&) {
        client.Send(Post("/vantigo/game/sync"), [&](const Response&) { ++ran; });
    });
    // The three answers may come back in any order, so wait for the throwing one as well.
    EXPECT_TRUE(
        PollUntil(client, [&] { return ran == 2 && cap.Contains(engine::log::Level::Error, "boom"); }));
    EXPECT_EQ(ran, 2);
}

// Downloads from the dev server's content folder, which each test fills.
class HttpDownload : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir / "content");
        auto options = testing_devserver::TestOptions();
        options.contentDir = dir / "content";
        server = testing_devserver::StartServer(options);
    }
    Response run(Request r) { return testing_http::RunToEnd(client, std::move(r)); }

    testing_support::TempDir dir{"http"};  // goes last, after the server that serves from it
    std::unique_ptr<devserver::DevServer> server;
    HttpClient client;
};

TEST_F(HttpDownload, FileAndImageHandlers) {
    std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    std::ofstream(dir / "content" / "pic.png", std::ios::binary) << png;

    Request image;
    image.url = server->BaseUrl() + "/content/pic.png";
    image.download = Download::Image;
    Response r = run(image);
    ASSERT_EQ(r.result, Result::Success);
    EXPECT_EQ(std::string(r.bytes.begin(), r.bytes.end()), png);

    Request file = image;
    file.download = Download::File;
    file.file = dir / "out" / "pic.png";
    r = run(file);
    ASSERT_EQ(r.result, Result::Success) << r.error;
    EXPECT_EQ(r.file, file.file);
    EXPECT_EQ(std::filesystem::file_size(file.file), png.size());
    EXPECT_FALSE(std::filesystem::exists(dir / "out" / "pic.png.part"));

    // A failed download leaves neither the file nor a partial one behind.
    file.url = server->BaseUrl() + "/content/missing.png";
    file.file = dir / "out" / "missing.png";
    r = run(file);
    EXPECT_EQ(r.result, Result::ProtocolError);
    EXPECT_FALSE(std::filesystem::exists(file.file));
    EXPECT_FALSE(std::filesystem::exists(dir / "out" / "missing.png.part"));
    server->Inject({devserver::FaultKind::Truncate, 0, {}});
    file.url = image.url;
    r = run(file);
    EXPECT_EQ(r.result, Result::ConnectionError);
    EXPECT_FALSE(std::filesystem::exists(file.file));
    EXPECT_FALSE(std::filesystem::exists(dir / "out" / "missing.png.part"));
}

// A download cut short keeps what arrived when asked to, and a later request goes on from there: appended
// after a 206, started over after a 200 from a server that ignores ranges. The bytes already there count
// against the limit.
TEST_F(HttpDownload, APartialDownloadResumesWhereItStopped) {
    std::string bundle;
    for (int i = 0; i < 200000; ++i) bundle += static_cast<char>((i * 7919) >> 3);
    std::ofstream(dir / "content" / "b.zip", std::ios::binary) << bundle;
    auto read = [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    Request r;
    r.url = server->BaseUrl() + "/content/b.zip";
    r.download = Download::File;
    r.file = dir / "cache" / "b.zip";
    r.keepPartial = true;
    auto cutAt = [&](std::uint64_t bytes) {
        std::filesystem::remove(r.file);
        server->Inject({FaultKind::Cut, 0, {}, bytes});
        Response cut = run(r);
        ASSERT_EQ(cut.result, Result::ConnectionError);
        ASSERT_EQ(std::filesystem::file_size(PartFile(r.file)), bytes);
        EXPECT_FALSE(std::filesystem::exists(r.file));
    };

    cutAt(60000);
    Request resume = r;
    resume.resumeFrom = 60000;
    Response got = run(resume);
    ASSERT_EQ(got.result, Result::Success) << got.error;
    EXPECT_EQ(got.status, 206);
    EXPECT_TRUE(got.resumed);
    EXPECT_TRUE(read(r.file) == bundle);
    EXPECT_FALSE(std::filesystem::exists(PartFile(r.file)));

    cutAt(60000);
    server->Inject({FaultKind::NoRange});
    got = run(resume);
    ASSERT_EQ(got.result, Result::Success) << got.error;
    EXPECT_EQ(got.status, 200);
    EXPECT_FALSE(got.resumed);
    EXPECT_TRUE(read(r.file) == bundle) << "a whole answer starts the file over";

    // The part file with the 206's remainder would pass the limit, although the remainder alone does not.
    cutAt(60000);
    Request limited = resume;
    limited.maxBodyBytes = bundle.size() - 1;
    got = run(limited);
    EXPECT_EQ(got.failure, Failure::TooLarge) << got.error;
    EXPECT_FALSE(std::filesystem::exists(PartFile(r.file))) << "an answer past its limit keeps nothing";

    // Asked to go on from more than the part file holds: the whole body.
    cutAt(1000);
    resume.resumeFrom = 5000;
    got = run(resume);
    ASSERT_EQ(got.result, Result::Success) << got.error;
    EXPECT_EQ(got.status, 200);
    EXPECT_TRUE(read(r.file) == bundle);

    // Without keepPartial nothing is left for a resume.
    r.keepPartial = false;
    server->Inject({FaultKind::Cut, 0, {}, 1000});
    EXPECT_EQ(run(r).result, Result::ConnectionError);
    EXPECT_FALSE(std::filesystem::exists(PartFile(r.file)));
}

TEST(HttpEncoding, PercentEncodingKeepsOnlyUnreservedCharacters) {
    EXPECT_EQ(PercentEncode("AZaz09-_.~"), "AZaz09-_.~");
    EXPECT_EQ(PercentEncode(" +&=/?%"), "%20%2B%26%3D%2F%3F%25");
    EXPECT_EQ(PercentEncode("é😀"), "%C3%A9%F0%9F%98%80");
    EXPECT_EQ(FormEncode({{"a", "1"}, {"b", ""}}), "a=1&b=");
    EXPECT_EQ(FormEncode({}), "");
}

TEST(HttpReachability, LocalNetworkNeedsAnInterfaceOtherThanLoopback) {
    InterfaceState lo{"lo", true, true, true};
    InterfaceState ethUp{"eth0", true, false, true};
    InterfaceState ethDown{"eth0", false, false, true};
    InterfaceState ethNoAddress{"eth1", true, false, false};
    EXPECT_EQ(ReachabilityOf({}), Reachability::NotReachable);
    EXPECT_EQ(ReachabilityOf({lo}), Reachability::NotReachable);
    EXPECT_EQ(ReachabilityOf({lo, ethDown, ethNoAddress}), Reachability::NotReachable);
    EXPECT_EQ(ReachabilityOf({lo, ethUp}), Reachability::LocalNetwork);

    bool sawLoopback = false;
    for (auto& i : ListInterfaces()) sawLoopback |= i.loopback && i.up;
    EXPECT_TRUE(sawLoopback);
}
