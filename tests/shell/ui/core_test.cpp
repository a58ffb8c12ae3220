// Core: the null test, destruction now or after a delay, the reachability codes, and the memory
// clean-up's script tick and full collection.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "shell/script/lua_script_mgr.h"
#include "shell/ui/core_utils.h"

namespace {

using engine::GameObject;
using engine::http::Reachability;

class CoreTest : public ::testing::Test {
protected:
    void Steps(int n) {
        for (int i = 0; i < n; ++i) engine.Step(0.25f);
    }
    engine::Engine engine;
};

TEST_F(CoreTest, DestroyWithoutDelayTakesTheObjectAtTheEndOfTheFrame) {
    engine::Ref<GameObject> go(GameObject::Create("Box"));
    Core::Destroy(go.Get());
    EXPECT_TRUE(go.Alive());  // marked, still there this frame
    EXPECT_FALSE(Core::IsNull(go.Get()));
    Steps(1);
    EXPECT_FALSE(go.Alive());
    EXPECT_TRUE(Core::IsNull(go.Get()));
    Core::Destroy(go.Get());  // null: nothing
    Core::Destroy(nullptr, 1.0f);
}

TEST_F(CoreTest, DestroyWithADelayWaitsThatMuchGameTime) {
    engine::Ref<GameObject> go(GameObject::Create("Box"));
    Core::Destroy(go.Get(), 1.0f);
    Steps(3);
    engine.time().timeScale = 0;
    Steps(4);
    EXPECT_TRUE(go.Alive());
    engine.time().timeScale = 1;
    Steps(1);
    EXPECT_FALSE(go.Alive());
}

TEST_F(CoreTest, ADelayedDestroyOfAComponentLeavesItsObjectAndAnObjectGoneMeanwhileIsNoMatter) {
    engine::Ref<GameObject> go(GameObject::Create("Box"));
    engine::Ref<engine::Behaviour> part(go->AddComponent<engine::Behaviour>());
    engine::Ref<GameObject> early(GameObject::Create("Early"));
    Core::Destroy(part.Get(), 0.5f);
    Core::Destroy(early.Get(), 0.5f);
    engine::Destroy(early.Get());
    Steps(3);
    EXPECT_FALSE(part.Alive());
    EXPECT_FALSE(early.Alive());
    EXPECT_TRUE(go.Alive());
}

TEST(CoreReachability, TheCodesSwapTheEngineNamesIntoTheScriptsNumbering) {
    EXPECT_EQ(Core::ReachabilityCode(Reachability::LocalNetwork), 1);  // Wi-Fi or cable
    EXPECT_EQ(Core::ReachabilityCode(Reachability::CarrierNetwork), 2);
    EXPECT_EQ(Core::ReachabilityCode(Reachability::NotReachable), 0);
    EXPECT_EQ(Core::GetNetworkReachability(), Core::ReachabilityCode(engine::http::NetworkReachability()));
}

TEST_F(CoreTest, GCTicksTheScriptsAndCollectsWhatTheyNoLongerHold) {
    Core::GC();  // without a script host or a catalog: nothing to do
    LuaScriptMgr scripts;
    scripts.DoString("function f() end; weak = setmetatable({}, {__mode = 'v'}); weak[1] = {}", "setup");
    scripts.GetFunction("f");  // a callback made and dropped: its reference waits for the tick
    ASSERT_GT(scripts.Env().PendingReleases(), 0u);
    Core::GC();
    EXPECT_EQ(scripts.Env().PendingReleases(), 0u);
    scripts.DoString("collected = weak[1] == nil", "check");
    EXPECT_TRUE(scripts.GetFromLua<bool>("collected"));
}

}  // namespace
