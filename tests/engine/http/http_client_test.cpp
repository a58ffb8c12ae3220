#include "engine/http/http_client.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>

#include "engine/core/log.h"
#include "tests/engine/http/pump.h"
#include "tests/tools/devserver/test_server.h"

using namespace engine::http;
using namespace std::chrono_literals;
using testing_http::PumpFor;
using testing_http::PumpUntil;

namespace {

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override { server = testing_devserver::StartServer(); }

    std::string Url(const std::string& path) const { return server->BaseUrl() + path; }

    // Sends one request and pumps until it completes.
    Response Run(Request r) {
        std::optional<Response> got;
        client.Send(std::move(r), [&](const Response& resp) { got = resp; });
        EXPECT_TRUE(PumpUntil(client, [&] { return got.has_value(); }));
        return got.value_or(Response{});
    }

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
    using devserver::Fault;
    using devserver::FaultKind;
    struct Case {
        const char* name;
        std::optional<Fault> fault;
        Result want;
        long status;
    };
    const std::vector<Case> cases = {
        {"error status", Fault{FaultKind::Fail, 500, {}}, Result::ProtocolError, 500},
        {"client error status", Fault{FaultKind::Fail, 404, {}}, Result::ProtocolError, 404},
        {"dropped connection", Fault{FaultKind::Drop, 0, {}}, Result::ConnectionError, 0},
        {"closed mid-answer", Fault{FaultKind::Truncate, 0, {}}, Result::ConnectionError, 200},
        {"not HTTP", Fault{FaultKind::Garbage, 0, {}}, Result::DataProcessingError, 0},
        {"slow but in time", Fault{FaultKind::Delay, 0, 50ms}, Result::Success, 200},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fault) server->Inject(*c.fault);
        Response r = Run(Post("/vantigo/game/config"));
        EXPECT_EQ(r.result, c.want) << r.error;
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
    EXPECT_NE(r.error.find("timed out"), std::string::npos) << r.error;

    std::string deadUrl = Url("/vantigo/game/config");
    server->Stop();
    Request dead;
    dead.url = deadUrl;
    EXPECT_EQ(Run(dead).result, Result::ConnectionError);
}

TEST_F(HttpClientTest, RequestsThatCannotBeMadeFailLaterWithoutReachingTheServer) {
    for (auto header :
         {std::pair<std::string, std::string>{"x", "a\r\nInjected: 1"}, {"bad name", "v"}, {"", "v"}}) {
        Request r = Post("/vantigo/game/config");
        r.headers = {header};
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
        EXPECT_NE(got.error.find("header"), std::string::npos);
    }
    EXPECT_TRUE(server->Log().empty());
}

TEST_F(HttpClientTest, CompletionsRunOnlyFromPoll) {
    bool called = false;
    client.Send(Post("/vantigo/game/config"), [&](const Response&) { called = true; });
    auto deadline = std::chrono::steady_clock::now() + 300ms;
    while (std::chrono::steady_clock::now() < deadline) client.Wait(10ms);
    EXPECT_FALSE(called);
    EXPECT_TRUE(PumpUntil(client, [&] { return called; }));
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
    PumpFor(client, 500ms);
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
    EXPECT_TRUE(PumpUntil(client, [&] { return ran == 2 && cap.Contains(engine::log::Level::Error, "boom"); }));
    EXPECT_EQ(ran, 2);
}

TEST(HttpDownload, FileAndImageHandlers) {
    auto dir = std::filesystem::temp_directory_path() / ("vok_http_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "content");
    std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    std::ofstream(dir / "content" / "pic.png", std::ios::binary) << png;

    auto options = testing_devserver::TestOptions();
    options.contentDir = dir / "content";
    auto server = testing_devserver::StartServer(options);
    HttpClient client;
    auto run = [&](Request r) {
        std::optional<Response> got;
        client.Send(std::move(r), [&](const Response& resp) { got = resp; });
        EXPECT_TRUE(PumpUntil(client, [&] { return got.has_value(); }));
        return got.value_or(Response{});
    };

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

    std::filesystem::remove_all(dir);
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
