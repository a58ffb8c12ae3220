// Delayed callbacks on an object's WaitExtend (through GameUtils and GameObjectExtend alike): they wait
// game time, stop with their object, and an action that throws is logged without stopping the others;
// and get-or-add of components, by type and by registered class name.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "shell/ui/bind/bind_presentation.h"
#include "shell/ui/game_object_extend.h"
#include "shell/ui/game_utils_wait.h"
#include "shell/ui/tweening_exten.h"
#include "shell/ui/wait_extend.h"

namespace {

using engine::GameObject;

// Schedules counting actions on a host object and moves game time in quarter-second steps, so each
// wait ends on a known step. Calls through GameUtils and GameObjectExtend are mixed on
// purpose-built hosts, since both work on the object's WaitExtend. The last two tests leave timing
// aside and look at how components are found, added or refused.
class DelayedCallbacksTest : public ::testing::Test {
protected:
    void Steps(int n) {
        for (int i = 0; i < n; ++i) engine.Step(0.25f);
    }
    // The closure refers to the caller's counter, so it may run only while that local lives. That
    // holds because time moves only through Steps, called inside the test bodies.
    std::function<void()> Count(int& calls) {
        return [&calls] { ++calls; };
    }

    engine::Engine engine;
    // Initialised after the engine, which therefore exists when Create runs.
    GameObject* go = GameObject::Create("Host");
};

TEST_F(DelayedCallbacksTest, TheActionRunsOnceAfterItsSecondsOfGameTime) {
    int calls = 0;
    const engine::CoHandle h = GameUtils::WaitForSeconds(go, 1.0f, Count(calls));
    EXPECT_TRUE(h);
    ASSERT_NE(go->GetComponent<WaitExtend>(), nullptr);
    // 0.75 s of the one second. The eight steps at scale zero add nothing, and the single step
    // after them completes the wait.
    Steps(3);
    engine.time().timeScale = 0;  // the wait stands still meanwhile
    Steps(8);
    EXPECT_EQ(calls, 0);
    engine.time().timeScale = 1;
    Steps(1);
    EXPECT_EQ(calls, 1);
    Steps(8);
    EXPECT_EQ(calls, 1);
}

TEST_F(DelayedCallbacksTest, DestroyingTheObjectAfterOneOfTwoSecondsMeansTheActionNeverRuns) {
    int calls = 0;
    GameObjectExtend::WaitForSeconds(go, 2.0f, Count(calls));
    Steps(4);
    engine::Destroy(go);
    // Two more seconds, well past the moment the action was due.
    Steps(8);
    EXPECT_EQ(calls, 0);
}

TEST_F(DelayedCallbacksTest, AnEmptyActionGivesAHandleAndCallsNothing) {
    const engine::CoHandle h = GameUtils::WaitForSeconds(go, 0.5f, nullptr);
    // A handle that reads true says the sequence was started, not that it is still running.
    EXPECT_TRUE(h);
    EXPECT_EQ(engine.coroutineCount(), 0u);  // ended at once, without waiting
    Steps(4);
}

TEST_F(DelayedCallbacksTest, StopCoroutineOnAnObjectWithoutWaitExtendAddsOneAndStopsNothing) {
    auto* other = GameObject::Create("Other");
    int calls = 0;
    GameObjectExtend::WaitForSeconds(other, 0.5f, Count(calls));
    // `go` has had no wait yet, so the WaitExtend found next was added by this call. The wait on
    // the other object belongs to that object's own component and runs on.
    GameUtils::StopCoroutine(go, engine::CoHandle{});
    EXPECT_NE(go->GetComponent<WaitExtend>(), nullptr);
    Steps(4);
    EXPECT_EQ(calls, 1);
}

TEST_F(DelayedCallbacksTest, StopCoroutineStopsOneAndStopAllCoroutinesTheRest) {
    int first = 0, second = 0, third = 0;
    // The first two waits are due at 0.5 s and the third at 1 s, so after two steps the third is
    // still pending for StopAllCoroutines. A handle from GameUtils is stopped through
    // GameObjectExtend here, so the two are interchangeable.
    const engine::CoHandle h = GameUtils::WaitForSeconds(go, 0.5f, Count(first));
    GameObjectExtend::WaitForSeconds(go, 0.5f, Count(second));
    GameUtils::WaitForSeconds(go, 1.0f, Count(third));
    GameObjectExtend::StopCoroutine(go, h);
    Steps(2);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    GameUtils::StopAllCoroutines(go);
    Steps(4);
    EXPECT_EQ(third, 0);
    EXPECT_EQ(go->GetComponents<WaitExtend>().size(), 1u);  // one WaitExtend served every call
}

TEST_F(DelayedCallbacksTest, AThrowingActionIsLoggedWithItsTextAndTheOthersRunOn) {
    engine::log::Capture cap;
    int later = 0;
    // Throws on the first step, one step before the other action is due. An exception that escaped
    // the engine's step would end the test before `later` could count.
    GameUtils::WaitForSeconds(go, 0.25f, [] { throw std::runtime_error("the reward table is empty"); });
    GameUtils::WaitForSeconds(go, 0.5f, Count(later));
    Steps(2);
    EXPECT_TRUE(cap.Contains(engine::log::Level::Error, "std::runtime_error: the reward table is empty"));
    EXPECT_EQ(later, 1);
}

TEST_F(DelayedCallbacksTest, AnInactiveObjectStartsNoSequence) {
    go->SetActive(false);
    int calls = 0;
    // Unlike an empty action, an inactive object yields a handle that reads false. Activating it
    // afterwards does not start the wait late.
    EXPECT_FALSE(GameUtils::WaitForSeconds(go, 0.25f, Count(calls)));
    go->SetActive(true);
    Steps(4);
    EXPECT_EQ(calls, 0);
}

TEST_F(DelayedCallbacksTest, GetOrAddCompontKeepsTheLiveComponentAndReplacesOneBeingDestroyed) {
    auto* first = GameObjectExtend::GetOrAddCompont<TweeningExten>(go);
    EXPECT_EQ(GameObjectExtend::GetOrAddCompont<TweeningExten>(go), first);
    // Destruction only marks the component until the end of the frame, so it is still attached
    // when the next call looks. That call must pass over it, and after one step only the new
    // component remains.
    engine::Destroy(first);
    auto* second = GameObjectExtend::GetOrAddCompont<TweeningExten>(go);
    EXPECT_NE(second, first);
    Steps(1);
    EXPECT_EQ(go->GetComponents<TweeningExten>(), std::vector<TweeningExten*>{second});
    EXPECT_THROW(GameObjectExtend::GetOrAddCompont<WaitExtend>(nullptr), std::invalid_argument);
    EXPECT_THROW(GameUtils::WaitForSeconds(nullptr, 1, nullptr), std::invalid_argument);
}

TEST_F(DelayedCallbacksTest, GetOrAddCompontByNameTakesRegisteredComponentClassesOnly) {
    // Lookup by name depends on this registration, so it must come before the calls below.
    RegisterShellPresentation();  // WaitExtend among the registered classes, and engine.Graphic

    engine::Component* added = GameObjectExtend::GetOrAddCompont(go, "WaitExtend");
    ASSERT_NE(dynamic_cast<WaitExtend*>(added), nullptr);
    EXPECT_EQ(GameObjectExtend::GetOrAddCompont(go, "WaitExtend"), added);
    // An object already has its transform, so this name finds the existing component and adds
    // none.
    EXPECT_EQ(GameObjectExtend::GetOrAddCompont(go, "engine.Transform"), go->transform());

    const std::pair<const char*, const char*> refused[] = {
        {"NoSuchThing", "\"NoSuchThing\" is no component class"},
        {"engine.GameObject", "\"engine.GameObject\" is no component class"},
        {"engine.Graphic", "engine.Graphic cannot be added"},  // abstract
    };
    for (auto [type, message] : refused) {
        try {
            GameObjectExtend::GetOrAddCompont(go, type);
            // Reached only when the call above did not throw.
            ADD_FAILURE() << type;
        } catch (const std::invalid_argument& e) {
            // Only a part of the message is compared, so the text around it is free to change.
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

}  // namespace
