/*
 * Checks on which frame a timed sequence resumes and what ends it early, by stepping an Engine
 * with hand-picked frame times. The small sequences at the top write to a Trace as they go, and
 * the tests compare its events, some stamped with the frame number. Starting a sequence runs it to
 * its first wait at once; later steps move it on. The sequences hold plain pointers, so a Trace
 * must outlive the last resume.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"

using namespace engine;

namespace {

struct Host : Behaviour {};

struct Trace {
    std::vector<std::string> events;
};

Co AfterSeconds(Trace* t, float s) {
    t->events.push_back("begin");
    co_await WaitSeconds(s);
    // The frame count is read after the wait, so the event names the frame that resumed the
    // sequence, not the one that started it.
    t->events.push_back("end@" + std::to_string(Engine::Current()->time().frameCount));
}

Co AfterRealtime(Trace* t, float s) {
    co_await WaitRealtime(s);
    t->events.push_back("real@" + std::to_string(Engine::Current()->time().frameCount));
}

Co Throws(Trace* t) {
    t->events.push_back("before");
    co_await NextFrame{};
    throw std::logic_error("sequence failed");
}

Co Child(Trace* t) {
    t->events.push_back("child.begin");
    co_await NextFrame{};
    t->events.push_back("child.end");
}

Co Parent(Trace* t) {
    t->events.push_back("parent.begin");
    // The child runs to its own first wait inside this line, and the parent goes on in the same
    // step in which the child ends.
    co_await Child(t);
    t->events.push_back("parent.end");
}

Co ChildThrows() {
    co_await NextFrame{};
    throw std::runtime_error("child failed");
}

Co ParentCatches(Trace* t) {
    try {
        // The child's exception comes out of this co_await, as it would from a plain call.
        co_await ChildThrows();
    } catch (const std::runtime_error& e) {
        t->events.push_back(std::string("caught ") + e.what());
    }
}

Co UntilFlag(Trace* t, bool* flag) {
    co_await WaitUntil([flag] { return *flag; });
    t->events.push_back("flag");
}

}  // namespace

TEST(TimedSequences, WaitSecondsUsesScaledTimeAndRunsToTheFirstWaitAtOnce) {
    Engine e;
    Host* h = GameObject::Create("h")->AddComponent<Host>();
    Trace t;
    h->StartCoroutine(AfterSeconds(&t, 0.05f));
    ASSERT_EQ(t.events, std::vector<std::string>{"begin"});
    e.Step(0.02f);
    e.Step(0.02f);
    EXPECT_EQ(t.events.size(), 1u);
    e.Step(0.02f);  // 0.06 s >= 0.05 s
    EXPECT_EQ(t.events.back(), "end@3");

    // A time scale of 0 holds the wait; realtime waits go on.
    Trace u;
    h->StartCoroutine(AfterSeconds(&u, 0.05f));
    h->StartCoroutine(AfterRealtime(&u, 0.05f));
    e.time().timeScale = 0;
    // Frames 4 to 13. The realtime wait has 0.06 s on frame 6 and ends there; the scaled one gains
    // nothing in all ten.
    for (int i = 0; i < 10; ++i) e.Step(0.02f);
    EXPECT_EQ(u.events, (std::vector<std::string>{"begin", "real@6"}));
    e.time().timeScale = 2;
    // At scale 2 each step adds 0.04 s: frame 14 is short of 0.05 s, frame 15 has 0.08 s.
    e.Step(0.02f);
    e.Step(0.02f);
    EXPECT_EQ(u.events.back(), "end@15");
}

// A wait is over when the time passed equals it, so 0.05 s ends on frame 1 and not a frame late.
TEST(TimedSequences, WaitsOfExactlyOneFrameTimeEndOnTheNextFrame) {
    Engine e;
    Host* h = GameObject::Create("h")->AddComponent<Host>();
    Trace t;
    h->StartCoroutine(AfterSeconds(&t, 0.05f));
    e.Step(0.05f);
    EXPECT_EQ(t.events.back(), "end@1");
}

TEST(TimedSequences, StopOneStopAllAndStaleHandles) {
    Engine e;
    Host* h = GameObject::Create("h")->AddComponent<Host>();
    Trace t;
    CoHandle a = h->StartCoroutine(AfterSeconds(&t, 0.01f));
    CoHandle b = h->StartCoroutine(AfterSeconds(&t, 0.01f));
    EXPECT_EQ(e.coroutineCount(), 2u);
    h->StopCoroutine(a);
    e.Step(0.02f);
    EXPECT_EQ(t.events, (std::vector<std::string>{"begin", "begin", "end@1"}));
    h->StopCoroutine(b);  // already ended: stops nothing, and nothing breaks
    h->StartCoroutine(AfterSeconds(&t, 0.01f));
    h->StartCoroutine(AfterSeconds(&t, 0.01f));
    // Both new sequences have already noted "begin", which makes five events; a resume after this
    // would add a sixth.
    h->StopAllCoroutines();
    e.Step(0.02f);
    EXPECT_EQ(t.events.size(), 5u);
    EXPECT_EQ(e.coroutineCount(), 0u);
}

TEST(TimedSequences, OwnerDestroyedOrDisabledStopsItsSequences) {
    Engine e;
    Host* h = GameObject::Create("h")->AddComponent<Host>();
    Host* other = GameObject::Create("o")->AddComponent<Host>();
    Trace t;
    h->StartCoroutine(AfterSeconds(&t, 0.01f));
    other->StartCoroutine(AfterSeconds(&t, 0.01f));
    // Both owners drop out before the 0.01 s has passed. Two steps follow, so that a late resume
    // would show in the trace.
    Destroy(h->gameObject());
    other->SetEnabled(false);
    e.Step(0.02f);
    e.Step(0.02f);
    EXPECT_EQ(t.events, (std::vector<std::string>{"begin", "begin"}));
    // A disabled behaviour starts nothing.
    other->StartCoroutine(AfterSeconds(&t, 0.01f));
    EXPECT_EQ(t.events.size(), 2u);
}

TEST(TimedSequences, ExceptionInsideIsLoggedAndEndsOnlyThatSequence) {
    Engine e;
    Host* h = GameObject::Create("h")->AddComponent<Host>();
    Trace t;
    log::Capture cap;
    h->StartCoroutine(Throws(&t));
    h->StartCoroutine(AfterSeconds(&t, 0.03f));
    // The throw comes on this frame. The other sequence has 0.02 s of its 0.03 s by now and must
    // still end on frame 2.
    e.Step(0.02f);
    EXPECT_TRUE(cap.Contains(log::Level::Error, "std::logic_error: sequence failed"));
    e.Step(0.02f);
    EXPECT_EQ(t.events, (std::vector<std::string>{"before", "begin", "end@2"}));
}

TEST(TimedSequences, NestedSequencesAndConditions) {
    Engine e;
    Host* h = GameObject::Create("h")->AddComponent<Host>();
    Trace t;
    h->StartCoroutine(Parent(&t));
    EXPECT_EQ(t.events, (std::vector<std::string>{"parent.begin", "child.begin"}));
    e.Step(0.01f);
    EXPECT_EQ(t.events, (std::vector<std::string>{"parent.begin", "child.begin", "child.end", "parent.end"}));

    Trace c;
    h->StartCoroutine(ParentCatches(&c));
    e.Step(0.01f);
    EXPECT_EQ(c.events, std::vector<std::string>{"caught child failed"});

    Trace f;
    bool flag = false;
    h->StartCoroutine(UntilFlag(&f, &flag));
    // The condition is still false here, so the sequence stays waiting and is asked again on a
    // later step.
    e.Step(0.01f);
    EXPECT_TRUE(f.events.empty());
    flag = true;
    e.Step(0.01f);
    EXPECT_EQ(f.events, std::vector<std::string>{"flag"});
}
