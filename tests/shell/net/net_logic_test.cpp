/*
 * Runs the request queue against a local development server over real HTTP. A test queues calls,
 * pumps the HTTP client until the callbacks have reported, and then compares what the callbacks
 * got, what was logged and what the server received. The queue sends one call at a time and tries
 * it up to three times; after the third failure it reports once and holds everything behind it
 * until Retry. Faults must be injected before the call they are to spoil. Request ids come from a
 * counter shared by all queues, so tests read it first and check ids relative to it.
 */
#include "shell/net/net_logic.h"

#include "shell/net/game_utils.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "engine/core/log.h"
#include "tests/engine/http/pump.h"
#include "tests/shell/net/test_devices.h"
#include "tests/shell/services/test_services.h"
#include "tests/tools/devserver/test_server.h"

using devserver::Fault;
using devserver::FaultKind;
using engine::http::HttpClient;
using namespace std::chrono_literals;

namespace {

constexpr const char* kAccessKey = "0123456789abcdef0123456789abcdef_123456";

// The queue is not a member: each test builds its own once the settings are as it wants them.
// Being a local, it is also destroyed before the client, settings and devices it was given.
class NetLogicTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = testing_devserver::StartServer();
        settings.testBaseUrl = server->BaseUrl() + "/vantigo";
        // A call that wrongly took the production address would fail to connect instead of passing
        // unnoticed.
        settings.productionBaseUrl = "http://127.0.0.1:1/vantigo";  // nothing listens there
        devices.info->Set("accessKey", kAccessKey);
        devices.info->Set("appVersion", "1.0.0");
        devices.info->Set("env", "test");
        devices.info->Set("os", "android");
    }

    bool Pump(const std::function<bool()>& done) { return testing_http::PollUntil(http, done); }
    // Serves the checks that something does not happen: it pumps for the whole span, so a stray
    // request or callback has time to show up.
    void PumpFor(std::chrono::milliseconds span) { testing_http::PollFor(http, span); }

    // The queue's own log lines, in order.
    std::vector<std::string> NetLines() const {
        std::vector<std::string> out;
        for (auto& t : cap.Texts())
            if (t.rfind("Net : ", 0) == 0) out.push_back(t);
        return out;
    }
    // Counts each request that reached the server, failed tries included. The path is compared
    // whole, with the base path and any query string.
    std::size_t ServerRequests(const std::string& path) const {
        std::size_t n = 0;
        for (auto& e : server->Log()) n += e.path == path;
        return n;
    }

    engine::log::Capture cap;
    std::unique_ptr<devserver::DevServer> server;
    NetSettings settings;
    TestDevices devices;
    HttpClient http;
};

// Records what one call reports. The callbacks keep a pointer to this object, so it must stay in
// place and outlive any call that can still report to it.
struct Outcome {
    std::vector<std::string> texts;
    std::vector<int> codes;
    ACTION_STRING Success() {
        return [this](const std::string& t) { texts.push_back(t); };
    }
    ACTION_INT Fail() {
        return [this](int c) { codes.push_back(c); };
    }
    // Counts successes and failures together, so a wait for one report also ends when the call
    // goes the wrong way, and the checks after it show which way it went.
    std::size_t Calls() const { return texts.size() + codes.size(); }
};

}  // namespace

TEST_F(NetLogicTest, TwoCallsGoOneAfterTheOtherWithConsecutiveIds) {
    NetLogic net(devices, http, settings);
    // The counter holds the next id to be given out: the first call takes id, the second id + 1,
    // and id + 2 is left at the end.
    int id = NetLogic::webDataId;
    Outcome a, b;
    net.CallCloudFunction("/game/config", {}, a.Success(), a.Fail());
    net.CallCloudFunction("/game/message", {}, b.Success(), b.Fail());
    // The first call is already on its way, so only the second one waits.
    EXPECT_EQ(net.Waiting(), 1u);
    // Waiting for the second call is enough, because it is not sent before the first has finished.
    ASSERT_TRUE(Pump([&] { return b.Calls() == 1; }));

    ASSERT_EQ(a.texts.size(), 1u);
    EXPECT_EQ(a.texts[0].rfind("{\"result\":\"", 0), 0u);
    EXPECT_NE(b.texts.at(0).find("\"userId\""), std::string::npos);
    const auto lines = NetLines();
    ASSERT_EQ(lines.size(), 4u);
    // Id and attempt are written with nothing between them: id 7 on its first try reads "Net :
    // send71/game/config_v1".
    EXPECT_EQ(lines[0], "Net : send" + std::to_string(id) + "1/game/config_v1");
    // The configuration holds the game's levels: its line shows the head of it.
    EXPECT_EQ(lines[1].rfind("Net : receive success/game/config_v1" + a.texts[0].substr(0, 200), 0), 0u);
    EXPECT_EQ(lines[2], "Net : send" + std::to_string(id + 1) + "1/game/message_v1");
    EXPECT_EQ(lines[3], "Net : receive success/game/message_v1" + b.texts[0]);
    EXPECT_EQ(NetLogic::webDataId, id + 2);
    EXPECT_FALSE(net.Busy());
}

TEST_F(NetLogicTest, ThreeFailuresReportOnceHoldTheQueueAndRetryResumesIt) {
    NetLogic net(devices, http, settings);
    // Three faults use up exactly the three tries of one call; the next request after them is
    // answered normally.
    server->Inject(Fault{FaultKind::Fail, 500, {}}, 3);
    int id = NetLogic::webDataId;
    Outcome a, b;
    net.CallCloudFunction("/game/config", {}, a.Success(), a.Fail());
    ASSERT_TRUE(Pump([&] { return a.Calls() == 1; }));
    EXPECT_EQ(a.codes, std::vector<int>{3});
    EXPECT_TRUE(net.Held());

    net.CallCloudFunction("/game/message", {}, b.Success(), b.Fail());
    // The queue is held, so these 200 ms must pass without the second call reaching the server.
    PumpFor(200ms);
    EXPECT_EQ(b.Calls(), 0u);
    EXPECT_EQ(ServerRequests("/vantigo/game/message"), 0u) << "a call made while the queue holds waits";
    EXPECT_EQ(a.Calls(), 1u) << "the failure is reported once";

    std::string sid = std::to_string(id);
    auto lines = NetLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Net : send" + sid + "1/game/config_v1");
    EXPECT_EQ(lines[1], "Net : send" + sid + "2/game/config_v1");
    EXPECT_EQ(lines[2], "Net : send" + sid + "3/game/config_v1");
    EXPECT_EQ(lines[3].rfind("Net : receive fail/game/config_v1{\"error\":500", 0), 0u) << lines[3];
    // "ProtocolError" has 13 characters, so this compares the end of the line with that name.
    EXPECT_EQ(lines[3].substr(lines[3].size() - 13), "ProtocolError");

    // Clearing the log here lets the line numbers below start at 0 again.
    cap.Clear();
    // The failed call was kept at the head of the queue: it goes out again under its old id, and
    // the call behind it follows with the next one.
    net.Retry();
    ASSERT_TRUE(Pump([&] { return b.Calls() == 1; }));
    EXPECT_EQ(a.texts.size(), 1u);
    EXPECT_EQ(b.texts.size(), 1u);
    lines = NetLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Net : send" + sid + "1/game/config_v1") << "Retry starts again at attempt 1";
    EXPECT_EQ(lines[2], "Net : send" + std::to_string(id + 1) + "1/game/message_v1");
    // The first call ends with one code and one text: the failure reported earlier, then the
    // success after Retry.
    EXPECT_EQ(a.codes.size(), 1u);
}

TEST_F(NetLogicTest, BadAnswersAreRetriedAndTheLastCodeIsReported) {
    struct Case {
        const char* name;
        std::vector<Fault> faults;
        std::vector<int> codes;  // what `fail` receives; empty when the call succeeds in the end
        std::string lastName;
    };
    const std::vector<Case> cases = {
        {"garbage",
         {{FaultKind::Garbage}, {FaultKind::Garbage}, {FaultKind::Garbage}},
         {4},
         "DataProcessingError"},
        {"closed mid-answer",
         {{FaultKind::Truncate}, {FaultKind::Truncate}, {FaultKind::Truncate}},
         {2},
         "ConnectionError"},
        {"mixed, the last one counts",
         {{FaultKind::Drop}, {FaultKind::Garbage}, {FaultKind::Fail, 503}},
         {3},
         "ProtocolError"},
        {"endless answers stop at the cap",
         {{FaultKind::Endless}, {FaultKind::Endless}, {FaultKind::Endless}},
         {4},
         "DataProcessingError"},
        {"third time lucky", {{FaultKind::Fail, 500}, {FaultKind::Drop}}, {}, ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        cap.Clear();
        server->ClearLog();
        // Faults are used up in the order given, one for each request, so the list reads as the
        // fates of the first, second and third try.
        for (auto& f : c.faults) server->Inject(f);
        // A call that fails for good leaves its queue held, so a queue shared between the cases
        // would block the next one.
        NetLogic net(devices, http, settings);
        Outcome o;
        net.CallCloudFunction("/game/config", {}, o.Success(), o.Fail());
        ASSERT_TRUE(Pump([&] { return o.Calls() == 1; }));
        // Only the last try decides the code. The mixed case ends in a connection error, then
        // garbage, then status 503, and reports 3 alone.
        EXPECT_EQ(o.codes, c.codes);
        EXPECT_EQ(o.texts.size(), c.codes.empty() ? 1u : 0u);
        // A call that succeeds in the end makes one request more than it has faults: two faults
        // give 2 + 1 = 3. A call that fails for good stops at three.
        EXPECT_EQ(ServerRequests("/vantigo/game/config"), c.codes.empty() ? c.faults.size() + 1 : 3u);
        if (!c.lastName.empty()) {
            auto lines = NetLines();
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.back().substr(lines.back().size() - c.lastName.size()), c.lastName);
        }
    }
}

// Every failed try says in the log why it failed, in the transport's words.
TEST_F(NetLogicTest, EachFailedTryLogsWhy) {
    struct Case {
        const char* name;
        std::string base;
        std::vector<Fault> faults;
        std::string why;
    };
    // An empty base means the fixture's server. The two cases with an address of their own never
    // reach it, so they need no faults. The form {3, Fault{...}} makes three copies of one fault,
    // one for each try.
    const std::vector<Case> cases = {
        {"refused", "http://127.0.0.1:1/vantigo", {}, "Couldn't connect to server"},
        {"no such host", "http://nothing.invalid/vantigo", {}, "Could not resolve host"},
        {"timed out", "", {3, Fault{FaultKind::Delay, 0, 400ms}}, "timed out"},
        {"error status", "", {3, Fault{FaultKind::Fail, 503, {}}}, "HTTP status 503"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        cap.Clear();
        for (auto& f : c.faults) server->Inject(f);
        NetSettings s = settings;
        if (!c.base.empty()) s.testBaseUrl = c.base;
        // The limit of 100 ms lies well below the 400 ms delay, so each delayed try runs into it.
        s.requestTimeoutSeconds = 0.1;
        NetLogic net(devices, http, s);
        Outcome o;
        net.CallCloudFunction("/game/config", {}, o.Success(), o.Fail());
        ASSERT_TRUE(Pump([&] { return o.Calls() == 1; }));
        for (int attempt = 1; attempt <= 3; ++attempt) {
            std::string head = "NetLogic: /game/config try " + std::to_string(attempt) + " failed: ";
            bool found = false;
            // The reason is looked for anywhere after the fixed head, so the transport may add
            // details around it without breaking the test.
            for (auto& l : cap.Lines())
                found |= l.level == engine::log::Level::Warning && l.text.rfind(head, 0) == 0 &&
                         l.text.find(c.why) != std::string::npos;
            EXPECT_TRUE(found) << head << "... " << c.why;
        }
        if (!c.faults.empty() && c.faults[0].kind == FaultKind::Delay) PumpFor(400ms);  // let them end
    }
}

TEST_F(NetLogicTest, RetryIsIgnoredWhileInFlightAndOnAnIdleQueue) {
    NetLogic net(devices, http, settings);
    net.Retry();
    EXPECT_TRUE(NetLines().empty());
    EXPECT_FALSE(net.Busy());

    // The delay keeps the request in flight while Retry and SendWebRequest are called; neither may
    // send it a second time.
    server->Inject(Fault{FaultKind::Delay, 0, 150ms});
    Outcome a;
    net.CallCloudFunction("/game/config", {}, a.Success(), a.Fail());
    net.Retry();
    net.SendWebRequest();
    ASSERT_TRUE(Pump([&] { return a.Calls() == 1; }));
    EXPECT_EQ(NetLines().size(), 2u);  // one send, one receive
    EXPECT_EQ(ServerRequests("/vantigo/game/config"), 1u);

    // Retry from a success callback finds a finished record: nothing is sent again.
    Outcome b;
    net.CallCloudFunction(
        "/game/config", {},
        [&](const std::string& t) {
            b.texts.push_back(t);
            net.Retry();
        },
        nullptr);
    ASSERT_TRUE(Pump([&] { return b.Calls() == 1; }));
    // A wrong second send would need time to reach the server, so the client is pumped a little
    // longer before counting.
    PumpFor(100ms);
    // One request comes from the first half of the test and one from this call.
    EXPECT_EQ(ServerRequests("/vantigo/game/config"), 2u);
}

TEST_F(NetLogicTest, EnvironmentNamesChooseTheBaseAddress) {
    NetSettings s;
    // The slash at the end is dropped from the result, so a path that starts with a slash does not
    // produce two in a row.
    s.testBaseUrl = "http://test.example/vantigo/";
    s.productionBaseUrl = "https://prod.example/vantigo";
    // Names are matched exactly, case included: "Production" is not "production" and gets the test
    // address, as does any unknown name.
    for (auto env : {"test", "debug", "Production", "", "staging"})
        EXPECT_EQ(NetLogic::BaseAddressFor(env, s), "http://test.example/vantigo") << env;
    for (auto env : {"adLog", "production"})
        EXPECT_EQ(NetLogic::BaseAddressFor(env, s), "https://prod.example/vantigo");

    // For real: "adLog" reaches the production address (here the dev server), an unknown name the test one.
    std::swap(settings.testBaseUrl, settings.productionBaseUrl);
    // With the two addresses swapped, the development server can only be reached as production,
    // and the test address is the one where nothing listens.
    TestDevices adLog("adLog");
    NetLogic net(adLog, http, settings);
    EXPECT_EQ(net.ip, server->BaseUrl() + "/vantigo");
    Outcome o;
    net.CallCloudFunction("/game/sync?msgJson=%7B%7D", {}, o.Success(), o.Fail());
    ASSERT_TRUE(Pump([&] { return o.Calls() == 1; }));
    EXPECT_EQ(o.texts.size(), 1u);
    // The query string goes out as the caller wrote it, with its percent signs neither decoded nor
    // encoded again.
    EXPECT_EQ(ServerRequests("/vantigo/game/sync?msgJson=%7B%7D"), 1u);

    TestDevices other("qa");
    EXPECT_EQ(NetLogic(other, http, settings).ip, "http://127.0.0.1:1/vantigo");
}

TEST_F(NetLogicTest, DeviceEntriesThenOwnHeadersGoOutInOrderAndEmptyDataSendsNoBody) {
    NetLogic net(devices, http, settings);
    StringDictionary own;
    own.Set("sign", "abc");
    own.Set("Extra", "1");
    Outcome o;
    net.CallCloudFunction("/echo", {}, o.Success(), o.Fail(), own);
    ASSERT_TRUE(Pump([&] { return o.Calls() == 1; }));
    ASSERT_EQ(o.texts.size(), 1u);
    // With no form data the call is still a POST, but it carries neither a body nor a content
    // type.
    EXPECT_NE(o.texts[0].find("\"method\":\"POST\",\"body\":\"\",\"contentType\":\"\""), std::string::npos)
        << o.texts[0];

    std::vector<std::string> names;
    // These four are left out because the HTTP client adds them itself; what remains is what the
    // queue put in.
    for (auto& [k, v] : testing_devserver::LastHeaders(*server))
        if (k != "Host" && k != "User-Agent" && k != "Accept" && k != "Content-Length") names.push_back(k);
    // Device entries come first, in the order they were set, and the caller's own follow in
    // theirs.
    EXPECT_EQ(names, (std::vector<std::string>{"accessKey", "appVersion", "env", "os", "sign", "Extra"}));

    // Form fields, UTF-8 percent-encoded in the dictionary's order.
    StringDictionary form;
    // The value holds a two-byte letter, spaces and an ampersand. Left as it is, the ampersand
    // would split the field in two; encoded as %26 it stays part of the value.
    form.Set("name", "Zoë & co");
    form.Set("a", "1");
    Outcome f;
    net.CallCloudFunction("/echo", form, f.Success(), f.Fail());
    ASSERT_TRUE(Pump([&] { return f.Calls() == 1; }));
    EXPECT_NE(f.texts.at(0).find("\"body\":\"name=Zo%C3%AB%20%26%20co&a=1\""), std::string::npos)
        << f.texts[0];
}

// A large answer reaches its callback whole; its log line carries the head and how much was left out.
TEST_F(NetLogicTest, AnswersAreLoggedByTheirHead) {
    NetLogic net(devices, http, settings);
    StringDictionary form;
    form.Set("x", std::string(4000, 'x'));
    Outcome o;
    net.CallCloudFunction("/echo", form, o.Success(), o.Fail());
    ASSERT_TRUE(Pump([&] { return o.Calls() == 1; }));
    ASSERT_EQ(o.texts.size(), 1u);
    const std::string& whole = o.texts[0];
    // Makes sure the answer is far longer than the 512 bytes a log line shows, so the cut is
    // really put to the test.
    ASSERT_GT(whole.size(), 8000u);

    const std::string line = NetLines().back();
    const std::string prefix = "Net : receive success/echo_v1";
    // The head is compared first, so a mismatch there stops the test with a short message instead
    // of printing the whole answer.
    ASSERT_EQ(line.rfind(prefix + whole.substr(0, 100), 0), 0u) << line.substr(0, 200);
    EXPECT_LT(line.size(), 1024u);
    // The number is what was left out: an answer of 9000 bytes ends in "(8488 more bytes)".
    const std::string tail = "\u2026 (" + std::to_string(whole.size() - 512) + " more bytes)";
    EXPECT_EQ(line, prefix + whole.substr(0, 512) + tail);

    // A short answer is logged as it is.
    Outcome s;
    net.CallCloudFunction("/game/sync", {}, s.Success(), s.Fail());
    ASSERT_TRUE(Pump([&] { return s.Calls() == 1; }));
    EXPECT_EQ(NetLines().back(), "Net : receive success/game/sync_v1{\"result\":0}");
}

TEST_F(NetLogicTest, TheCommonHeadersAreTheDeviceDictionaryItself) {
    NetLogic net(devices, http, settings);
    // Compares pointers, not contents: the queue must hold the same dictionary object, or the
    // entry added below would not go out.
    EXPECT_EQ(net.head, devices.info);
    devices.info->Set("late", "yes");  // added after the queue was made: still goes out
    Outcome o;
    net.CallCloudFunction("/game/sync", {}, o.Success(), o.Fail());
    ASSERT_TRUE(Pump([&] { return o.Calls() == 1; }));
    bool late = false;
    for (auto& [k, v] : testing_devserver::LastHeaders(*server)) late |= k == "late" && v == "yes";
    EXPECT_TRUE(late);

    auto replaced = std::make_shared<StringDictionary>();
    replaced->Set("only", "this");
    // SetHead replaces the whole dictionary and merges nothing, so the device's access key is no
    // longer sent.
    net.SetHead(replaced);
    Outcome p;
    net.CallCloudFunction("/game/sync", {}, p.Success(), p.Fail());
    ASSERT_TRUE(Pump([&] { return p.Calls() == 1; }));
    std::vector<std::string> names;
    for (auto& [k, v] : testing_devserver::LastHeaders(*server)) names.push_back(k);
    EXPECT_NE(std::find(names.begin(), names.end(), "only"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "accessKey"), names.end());
}

// A caller that sends its own value of a device entry (the sync test call sends its own "appVersion"
// and "os") means that value: the server must see one header, not the device's and the caller's both.
TEST_F(NetLogicTest, OwnHeadersReplaceDeviceEntriesOfTheSameName) {
    NetLogic net(devices, http, settings);
    StringDictionary own;
    own.Set("os", "desktop");
    // The caller's value wins, but the header keeps the device's spelling and place: it goes out
    // as "appVersion" with 9.9.9.
    own.Set("APPVERSION", "9.9.9");  // header names ignore case on the wire
    own.Set("sign", "abc");
    Outcome o;
    net.CallCloudFunction("/game/sync", {}, o.Success(), o.Fail(), own);
    ASSERT_TRUE(Pump([&] { return o.Calls() == 1; }));

    std::vector<std::pair<std::string, std::string>> sent;
    for (auto& [k, v] : testing_devserver::LastHeaders(*server))
        if (k != "Host" && k != "User-Agent" && k != "Accept" && k != "Content-Length")
            sent.emplace_back(k, v);
    // Replaced entries stay where the device had them, and only "sign", which the device lacks, is
    // added at the end. The server's log shows "(hidden)" in place of the access key.
    EXPECT_EQ(sent, (std::vector<std::pair<std::string, std::string>>{{"accessKey", "(hidden)"},
                                                                      {"appVersion", "9.9.9"},
                                                                      {"env", "test"},
                                                                      {"os", "desktop"},
                                                                      {"sign", "abc"}}));
    EXPECT_EQ(devices.info->GetOr("os", ""), "android") << "the device information itself is left alone";
}

TEST_F(NetLogicTest, ThrowingCallbacksAreLoggedAndTheQueueGoesOn) {
    NetLogic net(devices, http, settings);
    Outcome after;
    // The exception must not leave the pump: it is logged as an error, and the call behind this
    // one still goes out.
    net.CallCloudFunction(
        "/game/config", {}, [](const std::string&) { throw std::runtime_error("script broke"); }, nullptr);
    net.CallCloudFunction("/game/message", {}, after.Success(), after.Fail());
    ASSERT_TRUE(Pump([&] { return after.Calls() == 1; }));
    EXPECT_TRUE(cap.Contains(engine::log::Level::Error, "script broke"));
    EXPECT_FALSE(net.Busy());

    // A throwing fail callback: the failure still holds the queue, and Retry still resumes it.
    server->Inject(Fault{FaultKind::Fail, 500, {}}, 3);
    Outcome retried;
    int fails = 0;
    net.CallCloudFunction("/game/config", {}, retried.Success(), [&](int) {
        ++fails;
        throw std::logic_error("fail handler broke");
    });
    // The wait is on the counter because this callback throws without recording a code.
    ASSERT_TRUE(Pump([&] { return fails == 1; }));
    EXPECT_TRUE(cap.Contains(engine::log::Level::Error, "fail handler broke"));
    // The hold does not depend on the callback returning normally, so Retry still has something to
    // resume.
    EXPECT_TRUE(net.Held());
    net.Retry();
    ASSERT_TRUE(Pump([&] { return retried.Calls() == 1; }));
    EXPECT_EQ(retried.texts.size(), 1u);
}

TEST_F(NetLogicTest, CallsMadeFromACallbackQueueBehindThoseWaiting) {
    NetLogic net(devices, http, settings);
    std::vector<std::string> order;
    net.CallCloudFunction(
        "/game/config", {},
        [&](const std::string&) {
            order.push_back("config");
            // The message call below is queued before any answer is pumped, so by the time this
            // callback runs it is already waiting and sync lands behind it.
            net.CallCloudFunction(
                "/game/sync", {}, [&](const std::string&) { order.push_back("sync"); }, nullptr);
        },
        nullptr);
    net.CallCloudFunction(
        "/game/message", {}, [&](const std::string&) { order.push_back("message"); }, nullptr);
    ASSERT_TRUE(Pump([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<std::string>{"config", "message", "sync"}));
}

TEST_F(NetLogicTest, IdsCountAcrossInstancesAndADestroyedQueueCallsNothing) {
    int id = NetLogic::webDataId;
    server->Inject(Fault{FaultKind::Delay, 0, 200ms});
    Outcome o;
    {
        // This queue is destroyed at the end of the block while its answer is still held back for
        // 200 ms.
        NetLogic first(devices, http, settings);
        first.CallCloudFunction("/game/config", {}, o.Success(), o.Fail());
    }
    NetLogic second(devices, http, settings);
    second.CallCloudFunction("/game/message", {}, nullptr, nullptr);  // no callbacks at all: fine
    // The call of the destroyed queue keeps the id it took, so ids are not used twice.
    EXPECT_EQ(NetLogic::webDataId, id + 2);
    // Twice the delay, so an answer that could still reach the old callbacks would have arrived by
    // now.
    PumpFor(400ms);
    EXPECT_EQ(o.Calls(), 0u);
    EXPECT_FALSE(second.Busy());
}

// The queue must already be held when it calls the fail callback; otherwise Retry would count as
// made in flight and be ignored, and the call would stay stuck.
TEST_F(NetLogicTest, AFailCallbackMayRetryAtOnce) {
    NetLogic net(devices, http, settings);
    server->Inject(Fault{FaultKind::Fail, 500, {}}, 3);
    Outcome o;
    net.CallCloudFunction("/game/config", {}, o.Success(), [&](int code) {
        o.codes.push_back(code);
        net.Retry();
    });
    // Waits for a text and not for the number of calls, since the failure alone already makes that
    // 1.
    ASSERT_TRUE(Pump([&] { return !o.texts.empty(); }));
    EXPECT_EQ(o.codes, std::vector<int>{3});
    // Three failed tries and the one that Retry sent.
    EXPECT_EQ(ServerRequests("/vantigo/game/config"), 4u);
    EXPECT_FALSE(net.Busy());
}

// Uses no fixture, so the first checks run before any shell services exist. The constructor
// without a device argument throws as long as the services or their bridge are absent.
TEST(NetLogicBoot, TakesTheListedBridgeOfTheShellServices) {
    HttpClient http;
    EXPECT_THROW(NetLogic{http}, std::logic_error);
    EXPECT_THROW(GameUtils::GenSign("101", "0"), std::logic_error);
    TestServices services;
    EXPECT_THROW(NetLogic{http}, std::logic_error) << "services whose bridge is not there yet";

    TestDevices devices("adLog");
    devices.info->Set("accessKey", kAccessKey);
    services.devices = &devices;
    NetSettings s;
    // Only the resulting address is read here and no call is made, so the host need not exist.
    s.productionBaseUrl = "https://production.example/vantigo/";
    NetLogic net(http, s);
    EXPECT_EQ(net.ip, "https://production.example/vantigo");
    EXPECT_EQ(net.head, devices.info) << "the bridge's dictionary itself";
    // The same call threw above; with a bridge that holds an access key it returns a signature.
    EXPECT_FALSE(GameUtils::GenSign("101", "0").empty());
}
