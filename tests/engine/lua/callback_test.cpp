// Script callbacks tied to an owner object, and the thread they may be called from.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

#include "engine/lua/function.h"
#include "engine/lua/globals.h"
#include "lua_fixture.h"

using engine::lua::OwnedBy;
using vok_test::Counter;

TEST_F(LuaTest, AScriptCallbackTiedToAnOwnerIsRefusedOnceTheOwnerIsGone) {
    auto c = std::make_unique<Counter>();
    SetGlobal("c", c.get());
    Run("function f(n) hits = (hits or 0) + n end c:Store(f)");
    auto owner = std::make_unique<Counter>();
    std::function<void(int)> tied = OwnedBy(c->stored, owner.get());
    tied(2);
    EXPECT_EQ(env->GetGlobal<int>("hits"), 2);
    // Handed back to a script it is still the script's own function.
    Counter holder;
    holder.stored = tied;
    SetGlobal("h", &holder);
    Run("assert(rawequal(h:Stored(), f))");

    owner.reset();
    tied(5);  // refused: no Lua runs and nothing is thrown
    EXPECT_EQ(env->GetGlobal<int>("hits"), 2);
    c->stored(1);  // the callback it was made from has no owner and still runs
    EXPECT_EQ(env->GetGlobal<int>("hits"), 3);
    ExpectStacksAtRest();

    // Both share one registry reference, released when the last of them goes.
    c->stored = nullptr;
    holder.stored = nullptr;
    EXPECT_EQ(env->PendingReleases(), 0u);
    tied = nullptr;
    EXPECT_EQ(env->PendingReleases(), 1u);
}

TEST_F(LuaTest, HostCallbacksTiedToAnOwnerAreRefusedAlikeAndNoOwnerChangesNothing) {
    int got = 0;
    std::function<void(int)> host = [&](int n) { got += n; };
    auto owner = std::make_unique<Counter>();
    auto tied = OwnedBy(host, owner.get());
    auto untied = OwnedBy(host, nullptr);
    EXPECT_FALSE(OwnedBy(std::function<void(int)>(), owner.get()));
    tied(1);
    untied(10);
    owner.reset();
    tied(100);
    untied(1000);
    EXPECT_EQ(got, 1011);
}

TEST_F(LuaTest, ACallbackCalledOffTheMainThreadStopsADebugBuild) {
#ifdef NDEBUG
    GTEST_SKIP() << "the check is a debug assertion";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Run("function f() end");
    auto fn = env->GetFunction<void()>("f");
    EXPECT_DEATH(std::thread([&] { fn(); }).join(), "off the main thread");
    fn();  // the main thread still may
#endif
}
