// Script values of host objects: one value per object whatever its history, objects built in their
// value's storage, and the tracking of values whose objects live elsewhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/lua/detail/value_cache.h"
#include "lua_fixture.h"

using engine::lua::detail::SlotIndex;
using vok_test::Counter;
using vok_test::Picky;

TEST(SlotIndexTest, FindsIdsThroughSharedPlacesErasuresAndGrowth) {
    SlotIndex index;
    // 1, 257 and 513 want the same place of the first direct table (256 entries).
    index.Set(1, 10);
    index.Set(257, 20);
    index.Set(513, 30);
    EXPECT_EQ(index.Find(1), 10u);
    EXPECT_EQ(index.Find(257), 20u);
    EXPECT_EQ(index.Find(513), 30u);
    EXPECT_EQ(index.Find(769), 0u);
    index.Erase(257, 99);  // a slot the id no longer has: its newer value keeps the entry
    EXPECT_EQ(index.Find(257), 20u);
    index.Erase(1, 10);
    EXPECT_EQ(index.Find(1), 0u);
    // 257 waits in the overflow while its place is free: setting it again must not leave a second entry.
    index.Set(257, 21);
    EXPECT_EQ(index.Find(257), 21u);
    index.Erase(257, 21);
    EXPECT_EQ(index.Find(257), 0u);
    EXPECT_EQ(index.Find(513), 30u);
    EXPECT_EQ(index.size(), 1u);

    for (std::uint64_t id = 1000; id < 5000; ++id) index.Set(id, static_cast<std::uint32_t>(id));
    for (std::uint64_t id = 1000; id < 5000; id += 2) index.Erase(id, static_cast<std::uint32_t>(id));
    EXPECT_EQ(index.size(), 2001u);
    EXPECT_EQ(index.Find(513), 30u);
    for (std::uint64_t id = 1000; id < 5000; ++id)
        ASSERT_EQ(index.Find(id), id % 2 ? static_cast<std::uint32_t>(id) : 0u) << id;
}

TEST_F(LuaTest, ObjectsBuiltInTheirValueLiveAndDieWithIt) {
    const int before = Picky::alive;
    Run("keep = Picky(3); do local closed <close> = Picky(1) end");
    EXPECT_EQ(Picky::alive, before + 1) << "<close> destroys the object at once";
    EXPECT_NE(ErrorOf("Picky(-1)").find("host error: no negative pickiness"), std::string::npos);
    EXPECT_EQ(Picky::alive, before + 1) << "a constructor that throws leaves nothing behind";
    Run("keep = nil; collectgarbage(); collectgarbage()");
    EXPECT_EQ(Picky::alive, before);

    Run(R"lua(
        assert(Wide():Aligned(), "an alignment above Lua's own is kept")
        for _, c in ipairs({Counter(), Counter(4)}) do  -- built in place, and by a factory
            assert(rawequal(Counter.Same(c), c), "handed back by C++, a script's object is its own value")
            do local closing <close> = c end
            assert(tostring(c) == "Counter: destroyed")
        end
    )lua");
    EXPECT_NE(ErrorOf("local c = Counter(); do local x <close> = c end; return c.Value")
                  .find("attempt to use a destroyed Counter (Counter.Value)"),
              std::string::npos);
}

// More values at once than one table of the cache holds; half of them collected and made again.
TEST_F(LuaTest, EveryObjectKeepsOneValueThroughCollections) {
    std::vector<std::unique_ptr<Counter>> objects;
    for (int i = 0; i < 3000; ++i) objects.push_back(std::make_unique<Counter>());
    const auto pushAll = [&](const char* global) {
        lua_createtable(L, static_cast<int>(objects.size()), 0);
        for (std::size_t i = 0; i < objects.size(); ++i) {
            engine::lua::Push(L, objects[i].get());
            lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
        }
        lua_setglobal(L, global);
    };
    pushAll("all");
    Run(R"lua(
        held = {}
        for i = 2, #all, 2 do held[i] = all[i] end
        all = nil
        collectgarbage() collectgarbage()
    )lua");
    pushAll("again");
    Run(R"lua(
        local seen = {}
        for i = 1, #again do
            local v = again[i]
            assert(not seen[v], "two objects share a value")
            seen[v] = true
            if i % 2 == 0 then assert(rawequal(v, held[i]), "a held value was made again") end
        end
    )lua");
}

TEST_F(LuaTest, TrackingStaysBoundedWhenEveryFrameHandsScriptsManyObjects) {
    // A thousand scene objects a frame, which the engine destroys at the end of the frame.
    Run("function frame() for i = 1, 1000 do engine.Object.Destroy(engine.GameObject('brief')) end end");
    auto frame = env->GetFunction<void()>("frame");
    std::size_t most = 0;
    for (int f = 0; f < 100; ++f) {
        frame();
        engine.Step(1.0f / 60);
        env->Tick();
        most = std::max(most, env->TrackedObjects());
    }
    EXPECT_LE(most, 1000u);

    // Objects a script owns die with their values and are never tracked.
    const std::size_t tracked = env->TrackedObjects();
    Run("for i = 1, 1000 do local c = Counter() end");
    EXPECT_EQ(env->TrackedObjects(), tracked);
}

// Every host object's value has a finalizer, and Lua counts values awaiting finalization as live when
// it sets the next collection's threshold: with the default pause, the heap of such a script grows
// without end.
TEST_F(LuaTest, TheHeapStaysBoundedWhenEveryFrameMakesHostObjects) {
    Run("function frame() for i = 1, 1000 do local c = Counter() end end");
    auto frame = env->GetFunction<void()>("frame");
    const auto kilobytes = [&] {
        env->DoString("heapKb = collectgarbage('count')", "count");
        return env->GetGlobal<double>("heapKb");
    };
    double early = 0, late = 0;
    for (int f = 1; f <= 400; ++f) {
        frame();
        env->Tick();
        if (f <= 100)
            early = std::max(early, kilobytes());
        else if (f > 300)
            late = std::max(late, kilobytes());
    }
    EXPECT_LE(late, 2 * early) << "KB at most in frames 1-100: " << early << ", in frames 301-400: " << late;
}
