// The bridge against a real OpenJDK 17 and the desktop test host. All JVM tests share this process's
// one VM.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/java/host_messages.h"
#include "engine/java/java.h"
#include "tests/engine/java/test_jvm.h"

namespace {

using engine::java::JavaException;

// Holds UTF-8 sequences of two, three and four bytes. The four-byte one is the hard case, as
// standard JNI strings use modified UTF-8, which writes it as two three-byte surrogates.
const std::string kEmoji = "gr\xC3\xBC\xC3\x9F \xE4\xB8\xAD \xF0\x9F\x98\x80";  // "grüß 中 😀"

struct Sink : engine::Behaviour, engine::java::HostMessageReceiver {
    std::vector<std::string> got;
    Sink() {
        OnHostMessage("RoroCall", [this](const std::string& t) { got.push_back(t); });
    }
};

class JvmBridge : public ::testing::Test {
protected:
    // The VM is shared by all tests, so each one launches its own host and then fetches it as the
    // current activity. The activity has to be read after the launch, or it would not be the new
    // host.
    void SetUp() override {
        testjvm::LaunchHost(testjvm::WriteDeviceInfo(dir, "{\"env\":\"debug\"}"));
        activity = engine::java::CurrentActivity();
    }
    testing_support::TempDir dir{"jvm"};
    engine::java::JavaObject activity;
};

TEST_F(JvmBridge, CurrentActivityIsTheHostAndTextSurvivesBothWays) {
    EXPECT_EQ(activity.ClassName(), "vok.host.DesktopHostActivity");
    EXPECT_EQ(activity.CallString("callNative", {"listDeviceInfo", ""}), "{\"env\":\"debug\"}");
    // The NUL is added as a one-character string because appending the literal "\0" would add
    // nothing: a C string ends at its first NUL.
    std::string withNul = kEmoji + std::string(1, '\0') + "end";
    EXPECT_EQ(activity.CallString("callNative", {"echo", withNul}), withNul);
    EXPECT_EQ(activity.CallString("callNative", {"nothing", ""}), "");
}

TEST_F(JvmBridge, IntegerAndVoidCallsReachTheHost) {
    activity.CallVoid("RoroGameStage", {1000});
    activity.CallVoid("callNativeAsync", {"hideLoading", kEmoji});
    // The host's own record of its calls is read back, which shows that 1000 arrived as a number,
    // that the text was intact and that the order was kept.
    EXPECT_EQ(activity.CallString("callNative", {"calls", ""}),
              "[\"RoroGameStage:1000\",\"hideLoading:" + kEmoji + "\"]");
}

TEST_F(JvmBridge, JavaExceptionsComeBackWithTheirMessage) {
    try {
        activity.CallString("callNative", {"throw", "bad " + kEmoji});
        FAIL() << "no exception";
    } catch (const JavaException& ex) {
        EXPECT_EQ(std::string(ex.what()), "bad " + kEmoji);
        EXPECT_EQ(ex.javaClass(), "java.lang.IllegalStateException");
    }
    EXPECT_THROW(activity.CallVoid("callNativeAsync", {"throw", "x"}), JavaException);
    // A method that cannot be found is reported the same way as an exception thrown by Java code:
    // the Java class name in javaClass() and the missing name in the message.
    try {
        activity.CallVoid("noSuchMethod", {1});
        FAIL() << "no exception";
    } catch (const JavaException& ex) {
        EXPECT_EQ(ex.javaClass(), "java.lang.NoSuchMethodError");
        EXPECT_NE(std::string(ex.what()).find("noSuchMethod"), std::string::npos);
    }
    // A missing device file is the host's own failure, carried through unchanged.
    testjvm::LaunchHost("/nonexistent/device_info.json");
    // The activity is fetched again because the launch above replaced the current one. The
    // fixture's activity still refers to the earlier host, and the final echo goes through that
    // one.
    EXPECT_THROW(engine::java::CurrentActivity().CallString("callNative", {"listDeviceInfo", ""}),
                 JavaException);
    // The bridge still works after all of that.
    EXPECT_EQ(activity.CallString("callNative", {"echo", "ok"}), "ok");
}

TEST_F(JvmBridge, HostEventsFromAJavaThreadReachTheNamedObjectBetweenFrames) {
    engine::Engine e;
    engine::java::HostMessageDispatcher dispatcher;
    e.AddSubsystem(&dispatcher);
    e.CreateScene("Start");
    // The name must be "Launcher", the default target LaunchHost gives the host for its messages.
    auto* sink = engine::GameObject::Create("Launcher")->AddComponent<Sink>();

    activity.CallVoid("callNativeAsync", {"navigateProfile", ""});
    EXPECT_TRUE(sink->got.empty()) << "the host answers later, on its own thread";
    // Steps the engine in real time, because the reply comes from a Java thread at a moment the
    // test does not control and is handed over only within a step.
    ASSERT_TRUE(testjvm::RunUntil(e, [&] { return !sink->got.empty(); }));
    EXPECT_EQ(sink->got[0], "{\"function\":\"navigateProfileClose\",\"params\":{\"gameVoice\":true}}");

    // The native entry itself, called by Java code with text that modified UTF-8 would break.
    engine::java::CallStaticVoid(engine::java::kPlayerClass, "sendMessage", {"Launcher", "RoroCall", kEmoji});
    // One step is enough here: sendMessage was called synchronously, so its message was posted
    // before the call returned.
    e.Step(0.005f);
    ASSERT_EQ(sink->got.size(), 2u);
    EXPECT_EQ(sink->got[1], kEmoji);
    e.RemoveSubsystem(&dispatcher);
}

TEST(JvmProcess, OneVmPerProcess) {
    testjvm::EnsureVm();
    // Asking again with the same options is accepted. A different jar is refused with an
    // exception, and the VM already running stays in place.
    EXPECT_NO_THROW(testjvm::EnsureVm());
    EXPECT_THROW(engine::java::CreateDesktopJvm(engine::java::JvmOptions("another.jar")), JavaException);
    EXPECT_TRUE(engine::java::HasJvm());
}

}  // namespace
