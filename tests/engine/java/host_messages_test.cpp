/*
 * Checks how messages posted by object name, method name and text reach handlers on the engine's
 * objects. PostHostMessage only queues, from whichever thread calls it; a HostMessageDispatcher
 * delivers the queue when Deliver is called or when the engine it is registered with steps. The
 * queue is not tied to one dispatcher, so each test starts by draining it.
 */
#include "engine/java/host_messages.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace {

using engine::java::HostMessageDispatcher;
using engine::java::HostMessageReceiver;
using engine::java::PostHostMessage;

// Logs handler calls and Update calls into one shared list, so their relative order can be
// compared. The handlers are registered in the constructor, which lets a message arrive before the
// component has had its first frame.
struct Recorder : engine::Behaviour, HostMessageReceiver {
    std::vector<std::string>* events = nullptr;
    explicit Recorder(std::vector<std::string>* out, std::string tag = "") : events(out) {
        OnHostMessage("RoroCall", [this, tag](const std::string& text) { events->push_back(tag + text); });
        OnHostMessage("Boom", [](const std::string&) { throw std::runtime_error("handler failed"); });
    }
    void Update() override { events->push_back("Update"); }
};

class HostMessages : public ::testing::Test {
protected:
    void SetUp() override {
        dispatcher.Deliver();  // nothing left over from another test
        e.AddSubsystem(&dispatcher);
        e.CreateScene("Start");
        boot = engine::GameObject::Create("Launcher");
    }
    // The dispatcher is declared after the engine and so destroyed before it; it has to be
    // unregistered while both still exist.
    void TearDown() override { e.RemoveSubsystem(&dispatcher); }

    engine::Engine e;
    HostMessageDispatcher dispatcher;
    engine::GameObject* boot = nullptr;
    std::vector<std::string> events;
};

TEST_F(HostMessages, PostedFromAnotherThreadArriveInFrameStepTwoBeforeUpdate) {
    boot->AddComponent<Recorder>(&events);
    e.Step(0.016f);  // Start runs; the first Update is logged
    events.clear();

    std::thread host([] { PostHostMessage({"Launcher", "RoroCall", "{\"function\":\"x\"}"}); });
    // After the join the message is certainly posted, so the empty list below shows that posting
    // alone delivers nothing.
    host.join();
    EXPECT_TRUE(events.empty()) << "nothing is delivered outside a frame";
    e.Step(0.016f);
    EXPECT_EQ(events, (std::vector<std::string>{"{\"function\":\"x\"}", "Update"}));
}

TEST_F(HostMessages, EveryReceiverOfTheObjectGetsIt) {
    boot->AddComponent<Recorder>(&events, "a:");
    boot->AddComponent<Recorder>(&events, "b:");
    PostHostMessage({"Launcher", "RoroCall", "t"});
    // Deliver counts messages, not handler calls: one message reaches two receivers and still
    // counts as 1.
    EXPECT_EQ(dispatcher.Deliver(), 1u);
    EXPECT_EQ(events, (std::vector<std::string>{"a:t", "b:t"}));
}

TEST_F(HostMessages, TheBootObjectKeptAcrossSceneLoadsStillReceives) {
    boot->AddComponent<Recorder>(&events);
    e.DontDestroyOnLoad(boot);
    e.LoadScene("Level", engine::LoadSceneMode::Single, [](engine::Scene&) {});
    e.Step(0.016f);
    // Drops what the step itself logged. Deliver is then called directly, so no Update gets into
    // the list.
    events.clear();
    PostHostMessage({"Launcher", "RoroCall", "t"});
    EXPECT_EQ(dispatcher.Deliver(), 1u);
    EXPECT_EQ(events, (std::vector<std::string>{"t"}));
}

TEST_F(HostMessages, UndeliverableMessagesAreLoggedByNameAndDropped) {
    boot->AddComponent<Recorder>(&events);
    engine::GameObject* hidden = engine::GameObject::Create("Hidden");
    hidden->AddComponent<Recorder>(&events);
    hidden->SetActive(false);

    // Has to exist before Deliver, since the warnings are logged there and not when the messages
    // are posted.
    engine::log::Capture cap;
    PostHostMessage({"Nobody", "RoroCall", "secret-1"});
    PostHostMessage({"Hidden", "RoroCall", "secret-2"});
    PostHostMessage({"Launcher", "NoSuchMethod", "secret-3"});
    PostHostMessage({"Launcher", "Boom", "secret-4"});
    PostHostMessage({"Launcher", "RoroCall", "after"});
    // Of the five messages, three find no active receiver or no handler. Boom and the last
    // RoroCall make up the 2.
    EXPECT_EQ(dispatcher.Deliver(), 2u);  // the failing handler counts as delivered

    EXPECT_EQ(events, (std::vector<std::string>{"after"})) << "a handler's exception stops nothing";
    EXPECT_TRUE(cap.Contains(engine::log::Level::Warning, "Nobody.RoroCall"));
    EXPECT_TRUE(cap.Contains(engine::log::Level::Warning, "Hidden.RoroCall"));
    EXPECT_TRUE(cap.Contains(engine::log::Level::Warning, "Launcher.NoSuchMethod"));
    EXPECT_TRUE(cap.Contains(engine::log::Level::Error, "handler failed"));
    EXPECT_FALSE(cap.Contains("secret")) << "message texts may carry user data";
}

}  // namespace
