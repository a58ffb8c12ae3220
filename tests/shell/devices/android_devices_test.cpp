// The device bridge's rules with a scripted host in place of the Java activity.
#include "shell/devices/android_devices.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/java/host_messages.h"
#include "shell/devices/device_info.h"
#include "tests/shell/services/test_services.h"
#include "tests/support/scripted_host.h"

namespace {

const std::string kKey = "0123456789abcdef0123456789abcdef_123456";

// The bridge gets its host from the function given to AddComponent, so these tests need no VM and
// can change the host's listing between calls.
class AndroidDevicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::java::HostMessageDispatcher().Deliver();  // nothing left over from another test
        e.CreateScene("Start");
        boot = engine::GameObject::Create("Launcher");
        devices = boot->AddComponent<AndroidDevices>([this] { return host; });
        devices->Init();
    }
    // Listing `json` on a fresh bridge.
    AndroidDevices* Listed(const std::string& json) {
        // The scripted host answers the listing request with this text, so it has to be set before
        // the call.
        host->listing = json;
        devices->ListDeviceInfo();
        return devices;
    }
    // Delivers a host message to the boot object as the host sends it.
    void HostSends(const std::string& text) {
        // The target name has to match the object created in SetUp. Posting only queues the
        // message; Deliver hands it over before it returns, so a test can check the outcome on its
        // next line.
        engine::java::PostHostMessage({"Launcher", "RoroCall", text});
        engine::java::HostMessageDispatcher().Deliver();
    }

    engine::Engine e;
    std::shared_ptr<testing_support::ScriptedHost> host = std::make_shared<testing_support::ScriptedHost>();
    engine::GameObject* boot = nullptr;
    AndroidDevices* devices = nullptr;
};

TEST_F(AndroidDevicesTest, AnEmptyListingGivesTheDefaults) {
    Listed("{}");
    EXPECT_TRUE(devices->GetDeviceInfos()->empty());
    EXPECT_EQ(devices->GetENV(), "test");
    EXPECT_EQ(devices->GetAccessKey(), "");
    EXPECT_EQ(devices->GetDeviceInfo("gameVoice", "true"), "true");
    // isGameProxy starts as true and isPass as -1, so a host that mentions neither leaves review
    // mode off.
    EXPECT_FALSE(devices->IsShenHe());
    // A single request: the getters above read the stored dictionary and do not ask the host
    // again.
    EXPECT_EQ(host->calls, (std::vector<std::string>{"CallNative:listDeviceInfo:"}));
}

TEST_F(AndroidDevicesTest, ReviewModeFollowsIsPassAndIsGameProxy) {
    // Review mode needs both isPass 0 and isGameProxy false. Texts are trimmed and booleans ignore
    // case, so " FALSE " counts as false, while 0.5 is no integer and leaves isPass at its
    // starting -1.
    struct {
        const char* listing;
        bool gameProxy;
        int pass;
        bool shenHe;
    } cases[] = {
        {R"({"isPass":0,"isGameProxy":false})", false, 0, true},
        {R"({"isPass":"0","isGameProxy":" FALSE "})", false, 0, true},
        {R"({"isPass":1,"isGameProxy":false})", false, 1, false},
        {R"({"isPass":0,"isGameProxy":"maybe"})", true, 0, false},
        {R"({"isPass":"x","isGameProxy":false})", false, -1, false},
        {R"({"isPass":0.5})", true, -1, false},
        {R"({"isPass":0,"isPass":"x"})", true, 0, false},  // a later bad text leaves the earlier value
    };
    // Each row gets a new component, because a text that cannot be read leaves the field as it
    // was. On a shared bridge a row's result would depend on the rows before it.
    for (auto& c : cases) {
        auto* d = boot->AddComponent<AndroidDevices>([this] { return host; });
        d->Init();
        host->listing = c.listing;
        d->ListDeviceInfo();
        EXPECT_EQ(d->isGameProxy, c.gameProxy) << c.listing;
        EXPECT_EQ(d->isPass, c.pass) << c.listing;
        EXPECT_EQ(d->IsShenHe(), c.shenHe) << c.listing;
    }
    Listed(R"({"isPass":0,"isGameProxy":false,"gameVoice":false})");
    // The dictionary holds texts, not the parsed fields: the number 0 reads back as "0" and a JSON
    // false as "False" with a capital. The fallback is used only for a name that is absent.
    EXPECT_EQ(devices->GetDeviceInfo("isPass", ""), "0");
    EXPECT_EQ(devices->GetDeviceInfo("gameVoice", "true"), "False");
}

TEST_F(AndroidDevicesTest, TheDictionaryIsSharedUntilTheNextListingReplacesIt) {
    Listed(R"({"env":"adLog","accessKey":")" + kKey + R"("})");
    // Holding this pointer keeps the dictionary usable after a new listing, but it will not show
    // the new values; a caller who wants those has to call GetDeviceInfos again.
    auto held = devices->GetDeviceInfos();
    EXPECT_EQ(held, devices->GetDeviceInfos());
    EXPECT_EQ(devices->GetENV(), "adLog");
    EXPECT_EQ(devices->GetAccessKey(), kKey);

    Listed(R"({"env":"production"})");
    EXPECT_NE(held, devices->GetDeviceInfos());
    EXPECT_EQ(*held->Find("env"), "adLog") << "the old dictionary is not edited";
    EXPECT_EQ(devices->GetENV(), "production");
}

TEST_F(AndroidDevicesTest, ARefusedListingChangesNothing) {
    Listed(R"({"env":"debug","isPass":1})");
    auto before = devices->GetDeviceInfos();
    // The null comes last, after two valid members. A bridge that applied members while reading
    // them would already have changed isPass and isGameProxy, so the whole listing must be
    // accepted before anything is stored.
    host->listing = R"({"isPass":0,"isGameProxy":false,"env":null})";
    EXPECT_THROW(devices->ListDeviceInfo(), DeviceInfoError);
    EXPECT_EQ(devices->GetDeviceInfos(), before);
    EXPECT_EQ(devices->isPass, 1);
    // Still the starting value, as the first listing did not mention isGameProxy.
    EXPECT_TRUE(devices->isGameProxy);
    host->listing = "[1,2]";
    EXPECT_THROW(devices->ListDeviceInfo(), DeviceInfoError);
    EXPECT_EQ(devices->GetDeviceInfos(), before);
}

TEST_F(AndroidDevicesTest, LogLinesCarryNoAccessKey) {
    engine::log::Capture cap;
    const std::string listing = R"({"accessKey":")" + kKey + R"(","env":"test"})";
    Listed(listing);
    EXPECT_EQ(devices->CallNative("listDeviceInfo", ""), listing) << "the caller gets the real answer";
    devices->CallNative("echo", "p1");
    devices->CallNativeAsync("hideLoading", "");
    devices->CallNativeAsync("navigateProfile", R"({"from":"menu"})");

    // A synchronous call logs its name, argument and answer run together, so "echo", "p1" and
    // "answer" give the third line; an asynchronous one has no answer to add. The key's value
    // becomes an empty string, which keeps the logged listing valid JSON.
    EXPECT_EQ(cap.Texts(), (std::vector<std::string>{
                               R"(ListDeviceInfo:{"accessKey":"","env":"test"})",
                               R"(CallNativelistDeviceInfo{"accessKey":"","env":"test"})",
                               "CallNativeechop1answer",
                               "CallNativeAsynchideLoading",
                               R"(CallNativeAsyncnavigateProfile{"from":"menu"})",
                           }));
    // Looking for the tail alone also catches a key that was only partly cut out.
    for (auto& line : cap.Texts()) EXPECT_EQ(line.find("123456"), std::string::npos) << line;

    // On its first listing the bridge knows no key yet: the listing's own key is left out wherever the
    // host repeats it, and a name spelled with escapes is still the access key.
    for (const std::string& first :
         {R"({"accessKey":")" + kKey + R"(","profile":"https://p/?k=)" + kKey + R"("})",
          R"({"access\u004bey":")" + kKey + R"("})"}) {
        auto* fresh = boot->AddComponent<AndroidDevices>([this] { return host; });
        fresh->Init();
        host->listing = first;
        cap.Clear();
        fresh->ListDeviceInfo();
        ASSERT_EQ(fresh->GetAccessKey(), kKey) << first;
        ASSERT_EQ(cap.Texts().size(), 1u);
        EXPECT_EQ(cap.Texts()[0].find("123456"), std::string::npos) << cap.Texts()[0];
    }
}

TEST_F(AndroidDevicesTest, HostErrorsReachTheCallerAndAreNotLoggedAsCalls) {
    engine::log::Capture cap;
    EXPECT_THROW(devices->CallNative("throw", ""), std::runtime_error);
    EXPECT_THROW(devices->CallNativeAsync("throw", ""), std::runtime_error);
    // The log line is written only after the host has returned, so a call that throws leaves none,
    // the asynchronous kind included.
    EXPECT_FALSE(cap.Contains("CallNative"));

    auto* fresh = boot->AddComponent<AndroidDevices>([this] { return host; });
    EXPECT_THROW(fresh->ListDeviceInfo(), std::logic_error) << "before Init";
    // Without a source for the activity Init itself refuses, before any call is made.
    EXPECT_THROW(boot->AddComponent<AndroidDevices>()->Init(), std::logic_error) << "no activity source";
}

TEST_F(AndroidDevicesTest, HostEventsAreDroppedUntilTheScriptsPublishDevicesEvent) {
    engine::log::Capture cap;
    HostSends("{\"function\":\"a\"}");  // no boot component at all
    // The flags tell whether the boot component exists and whether the scripts have set
    // devicesEvent. Here both are false, and the event is logged and dropped without an error.
    EXPECT_EQ(cap.Texts(), (std::vector<std::string>{"RoroCall{\"function\":\"a\"}", "RoroCallFalseFalse"}));

    // Created only now, because its presence is what turns the first flag to true.
    auto services = std::make_unique<TestServices>();
    cap.Clear();
    HostSends("{\"function\":\"b\"}");  // booted, scripts not yet up
    EXPECT_EQ(cap.Texts(), (std::vector<std::string>{"RoroCall{\"function\":\"b\"}", "RoroCallTrueFalse"}));

    std::vector<std::string> got;
    services->devicesEvent = [&](const std::string& t) { got.push_back(t); };
    cap.Clear();
    const std::string event = "{\"function\":\"callNativeVideo\",\"params\":{\"result\":\"fail\"}}";
    HostSends(event);
    EXPECT_EQ(got, (std::vector<std::string>{event})) << "passed on unchanged, and only once";
    // A delivered event logs its text alone; the line with the flags belongs to dropped ones.
    EXPECT_EQ(cap.Texts(), (std::vector<std::string>{"RoroCall" + event}));
}

}  // namespace
