// AndroidDevices on the Java road: a real VM (shared with the bridge's own tests, since a process
// holds one) and the desktop test host, events included.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/java/host_messages.h"
#include "engine/java/java.h"
#include "shell/devices/android_devices.h"
#include "shell/devices/host_mode.h"
#include "tests/engine/java/test_jvm.h"
#include "tests/shell/services/test_services.h"

namespace {

// Long and distinctive, so finding it in a log line can only mean that the listing's key got
// through.
const std::string kKey = "0123456789abcdef0123456789abcdef_123456";

// The dispatcher is a subsystem of the test's own engine, so messages posted by the host are
// delivered while the test drives that engine.
class AndroidDevicesJvm : public ::testing::Test {
protected:
    void SetUp() override {
        // Pending messages live outside the dispatcher object, which is why a new one can drain
        // them. This runs before the Launcher object exists, so old messages cannot reach this
        // test's devices.
        dispatcher.Deliver();  // nothing left over from another test
        e.AddSubsystem(&dispatcher);
        e.CreateScene("Start");
        bootObject = engine::GameObject::Create("Launcher");
    }
    // Members are destroyed in reverse order, the dispatcher before the engine. Without this the
    // engine would still hold a pointer to a subsystem that is gone.
    void TearDown() override { e.RemoveSubsystem(&dispatcher); }

    // The boot's step 7 with `--host jvm` against a desktop host listing `json`.
    BaseDevices* BootWith(const std::string& json, const std::string& video = "success") {
        DesktopHostOptions o;
        o.jarPath = VOK_HOST_JAR;
        o.deviceInfoFile = testjvm::WriteDeviceInfo(dir, json).string();
        o.videoResult = video;
        o.delayMs = 20;
        StartDesktopHost(o);
        BaseDevices* d = AddDevices(bootObject, HostMode::Jvm);
        // Init has to come first: ListDeviceInfo on a bridge without it throws std::logic_error.
        d->Init();
        d->ListDeviceInfo();
        d->CallNativeAsync("hideLoading", "");
        return d;
    }

    testing_support::TempDir dir{"jvm"};
    engine::Engine e;
    engine::java::HostMessageDispatcher dispatcher;
    engine::GameObject* bootObject = nullptr;
    TestServices services;
};

TEST_F(AndroidDevicesJvm, ListsTheHostsDeviceInformationWithoutLoggingTheKey) {
    engine::log::Capture cap;
    // The last character lies outside the 16-bit range: four bytes in UTF-8 but a surrogate pair
    // in a Java string. A conversion through JNI's modified UTF-8 would change its bytes.
    const std::string name = "T\xC3\xA9l\xC3\xA9phone \xF0\x9F\x93\xB1";  // non-ASCII survives the trip
    BaseDevices* d =
        BootWith(R"({"accessKey":")" + kKey +
                 R"(","env":"debug","isPass":0,"isGameProxy":false,"deviceName":")" + name + R"("})");
    auto* android = dynamic_cast<AndroidDevices*>(d);
    ASSERT_NE(android, nullptr);
    EXPECT_EQ(d->GetAccessKey(), kKey);
    EXPECT_EQ(d->GetENV(), "debug");
    EXPECT_EQ(d->GetDeviceInfo("deviceName", ""), name);
    EXPECT_TRUE(android->IsShenHe());
    // The host's record holds the asynchronous call made by BootWith, but not the listing request
    // that came before it.
    EXPECT_EQ(d->CallNative("calls", ""), "[\"hideLoading:\"]");
    EXPECT_NE(d->CallNative("listDeviceInfo", "").find(kKey), std::string::npos) << "the caller gets the key";
    // Coming after the direct CallNative, this sweep covers that call's log line as well as the
    // one from the boot's listing.
    for (auto& line : cap.Texts()) EXPECT_EQ(line.find(kKey), std::string::npos) << line;
    EXPECT_THROW(d->CallNative("throw", "from Java"), engine::java::JavaException);
}

TEST_F(AndroidDevicesJvm, TheRepositorysTestHostListingIsAFlatObject) {
    auto file = std::filesystem::path(VOK_SOURCE_DIR_FOR_TESTS) / "game" / "host" / "device_info.json";
    DesktopHostOptions o;
    o.jarPath = VOK_HOST_JAR;
    o.deviceInfoFile = file.string();
    StartDesktopHost(o);
    BaseDevices* d = AddDevices(bootObject, HostMode::Jvm);
    d->Init();
    // A listing that is not an object, or that has a null member of its own, throws
    // DeviceInfoError, so a call without an exception shows that the file fits.
    ASSERT_NO_THROW(d->ListDeviceInfo());
    EXPECT_EQ(d->GetENV(), "test");
    EXPECT_EQ(d->GetDeviceInfo("gameVoice", ""), "True");
    EXPECT_NE(d->GetAccessKey().find('_'), std::string::npos);
}

TEST_F(AndroidDevicesJvm, HostEventsReachTheScriptsOnlyAfterTheTakeover) {
    engine::log::Capture cap;
    BaseDevices* d = BootWith("{}", "fail");
    // Before the takeover: the advert's answer arrives through the message entry and is dropped.
    d->CallNativeAsync("callNativeVideo", R"({"position":1})");
    // The first flag in this line tells that the boot component exists, the second that nobody
    // takes the events yet. Waiting for it makes sure the answer was handled, and not merely
    // posted, before the takeover below.
    ASSERT_TRUE(testjvm::RunUntil(e, [&] { return cap.Contains("RoroCallTrueFalse"); }));
    EXPECT_TRUE(cap.Contains("RoroCall" +
                             std::string(R"({"function":"callNativeVideo","params":{"result":"fail"}})")));

    std::vector<std::string> got;
    services.devicesEvent = [&](const std::string& t) { got.push_back(t); };
    d->CallNativeAsync("navigateProfile", "");
    ASSERT_TRUE(testjvm::RunUntil(e, [&] { return !got.empty(); }));
    // Just the new event: the advert's dropped answer was not kept and replayed after the
    // takeover.
    EXPECT_EQ(
        got,
        (std::vector<std::string>{R"({"function":"navigateProfileClose","params":{"gameVoice":true}})"}));
    EXPECT_EQ(cap.Count("RoroCallTrueFalse"), 1u);
}

TEST(HostModes, NamesAndTheFakeHostNeedNoVm) {
    EXPECT_EQ(ParseHostMode("fake"), HostMode::Fake);
    EXPECT_EQ(ParseHostMode("jvm"), HostMode::Jvm);
    // Mode names are matched exactly; another case is refused instead of falling back to a default
    // mode.
    EXPECT_THROW(ParseHostMode("JVM"), std::invalid_argument);
    EXPECT_STREQ(HostModeName(HostMode::Jvm), "jvm");
    engine::Engine e;
    e.CreateScene("Start");
    FakeDevicesSettings s;
    s.advertCode = "202";
    BaseDevices* d = AddDevices(engine::GameObject::Create("Launcher"), HostMode::Fake, s);
    auto* fake = dynamic_cast<FakeDevices*>(d);
    ASSERT_NE(fake, nullptr);
    EXPECT_EQ(fake->settings().advertCode, "202");
}

}  // namespace
