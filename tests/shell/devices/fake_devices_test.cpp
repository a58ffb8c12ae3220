// The simulated host on a start scene of its own, with the advert's server call made for real
// against the dev server on loopback.
#include "shell/devices/fake_devices.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/http/http_client.h"
#include "engine/ui/button.h"
#include "shell/devices/device_info.h"
#include "shell/net/local_net_data.h"
#include "shell/net/net_logic.h"
#include "tests/shell/services/test_services.h"
#include "tests/support/pump.h"
#include "tests/tools/devserver/test_server.h"

namespace {

// The sign text of a call made with this key begins with "123456-", the part after the underscore.
// A key without that part gets no sign, which is the "no user part" case further down.
const std::string kKey = "0123456789abcdef0123456789abcdef_123456";

// Builds the object tree that FakeDevices::Init looks up and collects in events what the simulated
// host sends to the scripts, in the order sent. SetUp creates no FakeDevices; Boot adds one once
// the canned data is in place.
class FakeDevicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        e.CreateScene("Start");
        bootObject = engine::GameObject::Create("Launcher");
        canned = bootObject->AddComponent<LocalNetData>();
        services.cannedResponses = canned;
        engine::GameObject* canvas = engine::GameObject::Create("FakeAdsCanvas");
        services.simulatedHostLayer = canvas;
        ads = Child(canvas, "AdsPanel");
        profile = Child(canvas, "ProfilePanel");
        // Init throws when it finds no button of this name, so the name is part of the contract
        // with FakeDevices.
        exitButton = Child(profile, "Button_exit")->AddComponent<engine::Button>();
        ads->SetActive(false);
        profile->SetActive(false);
        services.devicesEvent = [this](const std::string& t) { events.push_back(t); };
    }

    static engine::GameObject* Child(engine::GameObject* parent, const char* name) {
        auto* go = engine::GameObject::Create(name);
        go->transform()->SetParent(parent->transform());
        return go;
    }
    // The canned store and a FakeDevices that has run Init and ListDeviceInfo, as the boot does.
    FakeDevices* Boot(std::vector<TextAssetRef> assets, FakeDevicesSettings settings = {}) {
        // The data has to be in place before Init, which builds the store from it a single time;
        // assets set afterwards would not be picked up.
        canned->data = std::move(assets);
        canned->Init();
        auto* d = bootObject->AddComponent<FakeDevices>(std::move(settings));
        // Init fetches the access key from the canned store, and the listing made next carries
        // that key, so the two calls keep this order.
        d->Init();
        d->ListDeviceInfo();
        return d;
    }
    // For the key "k_9" this gives ["old_1","k_9"]. The older entry in front shows that
    // FakeDevices takes the later key and not the first.
    static TextAssetRef AccessKeyAsset(const std::string& key) {
        return MakeTextAsset("AccessKey", "[\"old_1\",\"" + key + "\"]");
    }

    // Declared first, so the engine exists before any object is created and is destroyed after the
    // other members. The raw pointers below refer to objects made in its scene; the fixture does
    // not free them.
    engine::Engine e;
    engine::GameObject* bootObject = nullptr;
    TestServices services;
    LocalNetData* canned = nullptr;
    engine::GameObject* ads = nullptr;
    engine::GameObject* profile = nullptr;
    engine::Button* exitButton = nullptr;
    std::vector<std::string> events;
};

// env and os are replaced in place, appVersion is not in the canned text and goes to the end, and
// gameVoice keeps its own value, with JSON false turned into the text "False".
TEST_F(FakeDevicesTest, TheListingIsTheCannedTextWithFourKeysSetOverIt) {
    engine::log::Capture cap;
    auto* d = Boot({AccessKeyAsset(kKey),
                    MakeTextAsset("ListDevicesInfo", R"({"env":"production","accessKey":")" + kKey +
                                                         R"(","os":"ios","gameVoice":false})")});
    EXPECT_EQ(d->accessKey, kKey);
    std::vector<std::pair<std::string, std::string>> entries(d->GetDeviceInfos()->begin(),
                                                             d->GetDeviceInfos()->end());
    EXPECT_EQ(entries, (decltype(entries){{"env", "test"},
                                          {"accessKey", kKey},
                                          {"os", "android"},
                                          {"gameVoice", "False"},
                                          {"appVersion", "1.0"}}));
    EXPECT_EQ(d->GetENV(), "test");
    EXPECT_EQ(d->GetAccessKey(), kKey);
    EXPECT_FALSE(d->IsShenHe());
    EXPECT_EQ(d->CallNative("listDeviceInfo", ""), "");
    // The key is blanked in the logged copy while GetAccessKey still returns it; the loop then
    // makes sure that no other captured line carries it.
    EXPECT_TRUE(
        cap.Contains(R"(ListDeviceInfo:{"env":"production","accessKey":"","os":"ios","gameVoice":false})"));
    for (auto& line : cap.Texts()) EXPECT_EQ(line.find(kKey), std::string::npos) << line;
}

TEST_F(FakeDevicesTest, WithoutCannedDataTheNotFoundAnswerBecomesEntriesToo) {
    FakeDevicesSettings s;
    s.presetAccessKey = "preset_1";
    auto* d = Boot({}, s);
    EXPECT_EQ(d->accessKey, "") << "Init replaces the preset key by the canned one, empty when none";
    EXPECT_EQ(d->GetDeviceInfo("error", ""), "404");
    // Five is the "error" entry of the not-found answer plus env, accessKey, os and appVersion,
    // which are set even without a canned listing; an empty accessKey still counts as an entry.
    EXPECT_EQ(d->GetDeviceInfos()->size(), 5u);
    EXPECT_EQ(d->GetENV(), "test");
}

TEST_F(FakeDevicesTest, TheProfilePageOpensAndItsExitButtonSendsTheFixedCloseText) {
    engine::log::Capture cap;
    auto* d = Boot({AccessKeyAsset(kKey)});
    d->CallNativeAsync("navigateProfile", "{}");
    EXPECT_TRUE(profile->activeSelf());
    // Opening the page again while it is open must not hook up the exit button twice: the one
    // Press() below has to give exactly one event.
    d->CallNativeAsync("navigateProfile", "{}");
    EXPECT_TRUE(profile->activeSelf());
    exitButton->Press();
    EXPECT_FALSE(profile->activeSelf());
    EXPECT_EQ(events, (std::vector<std::string>{FakeDevices::kProfileClosed}));
    EXPECT_EQ(FakeDevices::kProfileClosed,
              "{\"function\":\"navigateProfileClose\", \"params\":{\"gameVoice\":false}}");
    EXPECT_EQ(cap.Count("navigateProfile{}"), 2u);

    d->CallNativeAsync("hideLoading", "");
    EXPECT_TRUE(cap.Contains("hideLoading"));
    services.devicesEvent = nullptr;
    d->RoroCall("dropped");  // no handler: nothing happens, nothing is logged
    EXPECT_FALSE(cap.Contains("dropped"));
}

TEST_F(FakeDevicesTest, InitNeedsThePanelsAndTheExitButton) {
    canned->Init();
    // Button_exit is the sole child of the profile panel, so child 0 is that button. It keeps its
    // Button component, yet under another name Init treats it as missing.
    profile->transform()->GetChild(0)->gameObject()->SetName("Button_close");
    EXPECT_THROW(bootObject->AddComponent<FakeDevices>()->Init(), std::logic_error);
    services.simulatedHostLayer = nullptr;
    EXPECT_THROW(bootObject->AddComponent<FakeDevices>()->Init(), std::logic_error);
}

// AdvertSucceeded is static, so this runs without an engine or a fixture. redBag goes in as parsed
// JSON, whether number or object, which is why [1, 2] comes back as [1,2]; position is dropped and
// the other values are fixed.
TEST(FakeDevicesEvents, TheAdvertSucceededTextCopiesRedBagUnchanged) {
    EXPECT_EQ(
        FakeDevices::AdvertSucceeded(R"({"result":{"redBag":5,"position":2}})"),
        R"({"function":"callNativeVideo","params":{"result":"success","value":100,"redBag":5,"gold":10,"saving":100}})");
    EXPECT_EQ(
        FakeDevices::AdvertSucceeded(R"({"result":{"redBag":{"cents":[1, 2]}}})"),
        R"({"function":"callNativeVideo","params":{"result":"success","value":100,"redBag":{"cents":[1,2]},"gold":10,"saving":100}})");
    for (const char* bad : {R"({"result":{}})", R"({"result":5})", R"({"error":404})", "not json"})
        EXPECT_ANY_THROW(FakeDevices::AdvertSucceeded(bad)) << bad;
}

// The advert's server call, for real.
class FakeAdvertTest : public FakeDevicesTest {
protected:
    void SetUp() override {
        FakeDevicesTest::SetUp();
        server = testing_devserver::StartServer();
        e.AddSubsystem(&http);
    }
    // The client is a member of this derived fixture and dies before the engine in the base, so it
    // must be taken out first or the engine would be left with a destroyed subsystem.
    void TearDown() override { e.RemoveSubsystem(&http); }
    // The queue over the bridge's own dictionary, as the boot makes it.
    void MakeQueue(BaseDevices& d) {
        NetSettings s;
        s.testBaseUrl = server->BaseUrl() + "/vantigo";
        net = std::make_unique<NetLogic>(d, http, s);
        // services gets a plain pointer and net stays the owner, so whoever replaces net has to
        // set this pointer again.
        services.requestQueue = net.get();
    }
    // Runs frames in real time until `done` holds or five seconds have passed.
    bool Run(const std::function<bool()>& done) {
        // A turn advances game time by 0.02 s and then gives the network up to 5 ms. The half
        // second an advert plays takes 25 turns, well inside the real-time limit.
        return testing_support::PumpUntil(done, std::chrono::seconds(5), [&] {
            e.Step(0.02f);
            http.Wait(std::chrono::milliseconds(5));
        });
    }
    std::size_t AdvertRequests() const {
        std::size_t n = 0;
        for (auto& entry : server->Log()) n += entry.path.rfind("/vantigo/look/ad/video", 0) == 0;
        return n;
    }

    std::unique_ptr<devserver::DevServer> server;
    engine::http::HttpClient http;
    std::unique_ptr<NetLogic> net;
};

TEST_F(FakeAdvertTest, ASignedAdvertCallEarnsTheServersRedBag) {
    auto* d = Boot({AccessKeyAsset(kKey)});
    MakeQueue(*d);
    d->CallNativeAsync("callNativeVideo", R"({"position":3})");
    EXPECT_TRUE(ads->activeSelf());
    e.Step(0.4f);
    EXPECT_EQ(AdvertRequests(), 0u) << "the advert plays half a second before the call";

    ASSERT_TRUE(Run([&] { return !events.empty(); }));
    EXPECT_EQ(
        events,
        (std::vector<std::string>{
            R"({"function":"callNativeVideo","params":{"result":"success","value":100,"redBag":5,"gold":10,"saving":100}})"}));
    EXPECT_FALSE(ads->activeSelf());

    auto log = server->Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].path, "/vantigo/look/ad/video?position=3");
    EXPECT_EQ(log[0].status, 200) << log[0].note;
    std::string sign = server->LastSignText();
    EXPECT_EQ(sign.substr(0, 7), "123456-");
    EXPECT_EQ(sign.substr(sign.size() - 6), "-101-0");
}

TEST_F(FakeAdvertTest, TwoAdvertsRunSideBySideAndTheirCallsQueue) {
    auto* d = Boot({AccessKeyAsset(kKey)});
    MakeQueue(*d);
    d->CallNativeAsync("callNativeVideo", R"({"position":1})");
    // The second advert starts 0.2 s into the first, so both are playing at once; the first call
    // still reaches the server first, and the panel must be gone after both have ended.
    e.Step(0.2f);
    d->CallNativeAsync("callNativeVideo", R"({"position":2})");
    ASSERT_TRUE(Run([&] { return events.size() == 2; }));
    EXPECT_FALSE(ads->activeSelf());
    auto log = server->Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].path, "/vantigo/look/ad/video?position=1");
    EXPECT_EQ(log[1].path, "/vantigo/look/ad/video?position=2");
    EXPECT_EQ(log[1].status, 200) << log[1].note;
}

TEST_F(FakeAdvertTest, TheAdvertCodeIsASetting) {
    FakeDevicesSettings s;
    s.advertCode = "999";
    auto* d = Boot({AccessKeyAsset(kKey)}, s);
    MakeQueue(*d);
    d->CallNativeAsync("callNativeVideo", R"({"position":1})");
    // A refused call leaves the queue held, so Held() shows that the answer has arrived and the
    // log can be read.
    ASSERT_TRUE(Run([&] { return net->Held(); }));
    EXPECT_EQ(server->Log()[0].status, 403) << "the dev server knows the code 101 only";
    EXPECT_EQ(server->LastSignText().substr(server->LastSignText().size() - 6), "-999-0");
}

TEST_F(FakeAdvertTest, AFailedCallSendsTheFailEventOnceAndTheQueueHolds) {
    auto* d = Boot({AccessKeyAsset(kKey)});
    MakeQueue(*d);
    server->Inject({devserver::FaultKind::Fail, 500, {}}, 3);
    d->CallNativeAsync("callNativeVideo", R"({"position":2})");
    ASSERT_TRUE(Run([&] { return !events.empty(); }));
    EXPECT_EQ(events, (std::vector<std::string>{FakeDevices::kAdvertFailed}));
    EXPECT_FALSE(ads->activeSelf());
    EXPECT_TRUE(net->Held());
}

// However the advert fails, its full-screen panel goes and the scripts get the advert-failed event
// once, so the player is never left under the panel: a key without a user part (no sign), params
// without a position, an answer without the reward, and a queue that holds an earlier failure
// (the call would wait for a Retry nobody can reach).
TEST_F(FakeAdvertTest, EveryFailedAdvertHidesThePanelAndSendsTheFailEvent) {
    struct Case {
        const char* name;
        std::string key;
        std::string params;
        std::string base;  // empty: the dev server's game server
        bool holdFirst;
        // A fragment expected in an error line. The event and the panel end up the same in all
        // four cases, so this text is what tells the causes apart.
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"no user part", "no-user-part", R"({"position":1})", "", false, "user part"},
        {"no position", kKey, R"({"position":"3"})", "", false, "position"},
        // The echo route answers without "result"; the advert path stays behind '#', which is not sent.
        {"no reward", kKey, R"({"position":1})", "/vantigo/echo#", false, "redBag"},
        {"queue held", kKey, R"({"position":1})", "", true, "Retry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::log::Capture cap;
        events.clear();
        canned->init = false;  // the store is built once; each case has a key of its own
        canned->data2.clear();
        auto* d = Boot({AccessKeyAsset(c.key)});
        NetSettings s;
        s.testBaseUrl = server->BaseUrl() + (c.base.empty() ? "/vantigo" : c.base);
        net = std::make_unique<NetLogic>(*d, http, s);
        services.requestQueue = net.get();
        if (c.holdFirst) {
            server->Inject({devserver::FaultKind::Fail, 500, {}}, 3);
            net->CallCloudFunction("/game/sync", {}, nullptr, nullptr);
            ASSERT_TRUE(Run([&] { return net->Held(); }));
        }
        server->ClearLog();
        d->CallNativeAsync("callNativeVideo", c.params);
        EXPECT_TRUE(ads->activeSelf());
        ASSERT_TRUE(Run([&] { return !events.empty(); }));
        // Five more frames after the first event, so that a second fail event sent late would show
        // up in the comparison.
        for (int i = 0; i < 5; ++i) e.Step(0.02f);
        EXPECT_EQ(events, (std::vector<std::string>{FakeDevices::kAdvertFailed}));
        EXPECT_FALSE(ads->activeSelf());
        EXPECT_TRUE(cap.Contains(engine::log::Level::Error, c.logged));
        // Cases that use the game server must fail before an advert request goes out; the echo
        // case does send one, to another path.
        if (c.base.empty()) {
            EXPECT_EQ(AdvertRequests(), 0u);
        }
        e.DestroyImmediate(d);
    }
}

}  // namespace
