// The presentation helpers from a script, through the registration: formatting with its errors, colours,
// a tween and a delayed callback calling back into Lua, the null test on a destroyed object, and
// get-or-add by class name.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/lua/error.h"
#include "engine/tween/tween_manager.h"
#include "shell/script/lua_script_mgr.h"
#include "shell/ui/bind/bind_presentation.h"

namespace {

// Runs small Lua chunks against the registered helpers and reads the results back from C++. The
// constructor registers the bindings before it publishes the script environment. A chunk leaves
// its results in globals, because its locals are out of reach for Get, and Steps moves engine time
// on so that tweens and delayed callbacks can finish between two chunks.
class PresentationBindTest : public ::testing::Test {
protected:
    PresentationBindTest() {
        RegisterShellPresentation();
        scripts.Env().Publish();
    }
    void Run(const std::string& chunk) { scripts.DoString(chunk, "test"); }
    template <class T>
    T Get(const std::string& name) {
        return scripts.GetFromLua<T>(name);
    }
    // A quarter of a second has an exact binary form, so four steps add up to exactly 1 second
    // with no rounding.
    void Steps(int n) {
        for (int i = 0; i < n; ++i) engine.Step(0.25f);
    }

    engine::Engine engine;
    engine::TweenManager tweens;
    LuaScriptMgr scripts;
};

TEST_F(PresentationBindTest, StringFormatAndColoursFromAScript) {
    Run(R"(
        listed = GameUtils.StringFormat("{0,-4}|{1:N1}|{2}", {"ab", 1234.56, true})
        spread = GameUtils.StringFormat("{1}-{0:D3}", 7, "x")
        local c = GameUtils.TryParseHtmlString("#FF000080")
        colour = string.format("%.3f %.3f %.3f %.3f", c.r, c.g, c.b, c.a)
        local ok, err = pcall(GameUtils.StringFormat, "{2}", {1})
        failure = err
    )");
    // The arguments came as one table: -4 pads "ab" on the right to four characters, N1 groups
    // thousands and rounds 1234.56 to one decimal.
    EXPECT_EQ(Get<std::string>("listed"), "ab  |1,234.6|True");
    EXPECT_EQ(Get<std::string>("spread"), "x-007");
    // The last pair of digits is the alpha: hex 80 is 128, and 128 / 255 gives 0.502.
    EXPECT_EQ(Get<std::string>("colour"), "1.000 0.000 0.000 0.502");
    // Item {2} needs three arguments and the table holds one; pcall turns the error into a message
    // the script can store.
    EXPECT_NE(Get<std::string>("failure").find("StringFormat: offset 0: item {2} has no argument (1 given)"),
              std::string::npos);
}

TEST_F(PresentationBindTest, ATweenAndADelayedCallbackCallTheScriptBack) {
    Run(R"(
        log = {}
        box = engine.GameObject("Box")
        GameUtils.DOMove(box.transform, engine.Vector3(1, 2, 3), 0.5, function() log[#log + 1] = "moved" end)
        handle = GameUtils.WaitForSeconds(box, 1, function() log[#log + 1] = "waited" end)
        stopped = GameObjectExtend.WaitForSeconds(box, 0.5, function() log[#log + 1] = "never" end)
        GameObjectExtend.StopCoroutine(box, stopped)
    )");
    EXPECT_GT(Get<long long>("handle"), 0);
    // One second covers the 0.5 s tween and the 1 s wait, in that order. It also passes the 0.5 s
    // at which the stopped callback would have added "never".
    Steps(4);
    Run("joined = table.concat(log, ' '); p = box.transform.position; at = p.x .. ',' .. p.y .. ',' .. p.z");
    EXPECT_EQ(Get<std::string>("joined"), "moved waited");
    EXPECT_EQ(Get<std::string>("at"), "1.0,2.0,3.0");
}

TEST_F(PresentationBindTest, CoreSeesDestroyedObjectsAndGetOrAddCompontTakesAClassName) {
    // GetOrAddCompont is called with its arguments in both orders, and the second call must return
    // the component the first one added.
    Run(R"(
        box = engine.GameObject("Box")
        wait = GameObjectExtend.GetOrAddCompont(box, "WaitExtend")
        same = GameObjectExtend.GetOrAddCompont("WaitExtend", box) == wait
        Core.Destroy(box)
        nilIsNull = Core.IsNull(nil)
        liveIsNull = Core.IsNull(box)
        reach = Core.GetNetworkReachability()
    )");
    EXPECT_TRUE(Get<bool>("same"));
    EXPECT_TRUE(Get<bool>("nilIsNull"));
    EXPECT_FALSE(Get<bool>("liveIsNull"));  // marked, but there until the end of the frame
    EXPECT_GE(Get<int>("reach"), 0);
    Steps(1);
    // The frame has ended, so the same Lua variable now refers to an object that is gone, and
    // Destroy is handed it once more.
    Run("goneIsNull = Core.IsNull(box); Core.Destroy(box, 1); Core.GC()");
    EXPECT_TRUE(Get<bool>("goneIsNull"));
}

}  // namespace
