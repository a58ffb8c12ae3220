// The boot against the desktop test host: the device listing comes from the Java activity, and host
// events reach the scripts through the message entry only once they have taken over.
#include <gtest/gtest.h>

#include "shell/devices/host_mode.h"
#include "tests/app/boot/boot_fixture.h"

using boottest::Boot;
using boottest::IndexOf;

TEST(BootWithJavaHost, ListsFromTheHostAndDeliversHostEventsAfterTheTakeover) {
    DesktopHostOptions host;
    host.jarPath = VOK_HOST_JAR;
    host.deviceInfoFile = (testing_devserver::SourceDir() / "game" / "host" / "device_info.json").string();
    host.delayMs = 20;
    StartDesktopHost(host);

    engine::log::Capture cap;
    Boot b("{}");
    b.scriptFrames = 90;  // hold the takeover back so that an early event meets no script handler
    b.launcher->settings.addDevices = [](engine::GameObject* go) { return AddDevices(go, HostMode::Jvm); };
    b.Frames(1);
    ASSERT_TRUE(b.launcher->devices);
    EXPECT_EQ(b.launcher->devices->GetENV(), "test");
    b.launcher->devices->CallNativeAsync("navigateProfile", "");  // answered with navigateProfileClose
    ASSERT_TRUE(b.Run([&] { return cap.Contains("RoroCallTrueFalse"); })) << "the early event never arrived";
    EXPECT_FALSE(b.TookOver());

    ASSERT_TRUE(b.Run([&] { return b.TookOver(); }));
    b.launcher->devices->CallNativeAsync("callNativeVideo", "{\"position\":1}");
    ASSERT_TRUE(b.Run([&] { return cap.Contains("T:event"); }));
    auto lines = cap.Texts();
    std::size_t event = IndexOf(lines, "T:event");
    EXPECT_NE(lines[event].find("\"callNativeVideo\""), std::string::npos);
    // Before the takeover the event was logged and dropped: the scripts saw only the later one.
    EXPECT_EQ(cap.Count("T:event"), 1u);
    EXPECT_NE(IndexOf(lines, "RoroCall{"), lines.size());
}
