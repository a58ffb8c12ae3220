// Scene objects, components, transforms and the clock driven from Lua as a game script drives them.
#include <cstring>
#include <memory>

#include <gmock/gmock.h>

#include "engine/catalog/object_tree.h"
#include "engine/core/game_object.h"
#include "engine/physics/collider.h"
#include "script_fixture.h"

namespace {

using engine::catalog::ObjectTree;
using ::testing::HasSubstr;

// Lua chunks act on a live engine, and C++ steps the frames between them. A failed assert inside a
// chunk is a Lua error that Run lets through as an exception, which fails the test. Variables that
// a later chunk needs are globals, such as kept here; locals end with their chunk. Time moves only
// through Frames, so deferred destruction, game time and physics steps can be checked at exact
// points.
TEST_F(ScriptTest, ObjectsAreFoundQueriedByClassNameAndDestroyedAtTheFrameEnd) {
    Run(R"lua(
        local root = engine.GameObject("Root")
        local child = engine.GameObject("Child")
        child.transform:SetParent(root.transform)
        child.layer = 8
        child.tag = "Enemy"
        assert(engine.GameObject.Find("Child") == child and engine.GameObject.Find("Nobody") == nil)
        assert(root.transform:Find("Child") == child.transform and root.transform.childCount == 1)

        local box = child:AddComponent("engine.BoxCollider")
        assert(box.gameObject == child and child:GetComponent("BoxCollider") == box)
        assert(child:GetComponent("engine.Collider") == box, "a base class finds the derived component")
        assert(root:GetComponent("BoxCollider") == nil and root:GetComponent("NoSuchClass") == nil)
        assert(root:GetComponentInChildren("engine.BoxCollider") == box)
        assert(box:GetComponentInParent("engine.Transform") == child.transform)
        assert(#root:GetComponentsInChildren("engine.Collider") == 1 and box:CompareTag("Enemy"))

        child:SetActive(false)
        assert(root:GetComponentInChildren("BoxCollider") == nil)
        assert(root:GetComponentInChildren("BoxCollider", true) == box)
        assert(engine.GameObject.Find("Child") == nil, "Find skips inactive objects")

        engine.Object.Destroy(root)
        assert(root.name == "Root", "alive until the end of the frame")
        kept = child
    )lua");
    // Root was the object destroyed, and the step takes its child along, so kept now refers to a
    // dead object.
    Frames(1);
    EXPECT_THAT(ErrorOf("kept:SetActive(true)"),
                HasSubstr("attempt to use a destroyed GameObject (GameObject.SetActive)"));
}

TEST_F(ScriptTest, DestroyWithADelayWaitsForGameTime) {
    Run(R"lua(
        slow = engine.GameObject("Slow")
        engine.Object.Destroy(slow, 0.5)
        engine.Time.timeScale = 0.5
    )lua");
    Frames(40, 0.02f);  // 0.8 s of real time, 0.4 s of game time
    // The delay is 0.5 s. Had it been counted in real time, Slow would be gone by now, as 0.8 s
    // have passed.
    Run("assert(slow.name == 'Slow')");
    // These frames add 0.3 s of real time, so 0.15 s of game time. The total of 0.55 s is past the
    // delay.
    Frames(15, 0.02f);
    EXPECT_THAT(ErrorOf("return slow.name"), HasSubstr("destroyed GameObject"));
}

// Positions are relative to the parent: the lid sits 1 above its crate, so a crate left where the
// file puts it, at y = 1, has its lid at y = 2.
const char* kCratePrefab = R"({
  "root": {
    "name": "Crate", "position": [0, 1, 0],
    "components": [ { "type": "BoxCollider", "fields": { "size": [2, 2, 2] } } ],
    "children": [ { "name": "Lid", "position": [0, 1, 0] } ]
  }
})";

TEST_F(ScriptTest, AnInstantiatedPrefabIsPlacedAndParented) {
    // The text is handed over as bytes with a length, and strlen leaves out the terminating null.
    auto tree =
        ObjectTree::Parse({reinterpret_cast<const std::uint8_t*>(kCratePrefab), std::strlen(kCratePrefab)},
                          "prefabs/crate.json", ObjectTree::Kind::Prefab);
    auto prefab = std::make_shared<engine::catalog::ObjectTreeAsset>(tree);
    // Lua is given the raw pointer, while the local shared_ptr keeps the asset alive through the
    // chunks below.
    SetGlobal("prefab", prefab.get());
    // The position passed to Instantiate replaces the one in the file: b lands at (5, 0, 0), not
    // at (5, 1, 0). Its quarter turn about y leaves the lid's upward offset alone, so the lid is
    // at (5, 1, 0), compared with a tolerance because of rounding.
    Run(R"lua(
        assert(prefab.file == "prefabs/crate.json" and not prefab.isScene)
        local a = engine.Object.Instantiate(prefab)
        assert(a.name == "Crate" and a.transform.position == engine.Vector3(0, 1, 0), "placed as the file says")
        assert(a:GetComponent("BoxCollider").size == engine.Vector3(2, 2, 2))

        local holder = engine.GameObject("Holder")
        local b = engine.Object.Instantiate(prefab, engine.Vector3(5, 0, 0), engine.Quaternion.Euler(0, 90, 0),
                                            holder.transform)
        assert(b.transform.parent == holder.transform and b.transform.position == engine.Vector3(5, 0, 0))
        local lid = b.transform:Find("Lid").position
        assert(engine.Vector3.Distance(lid, engine.Vector3(5, 1, 0)) < 1e-5)
        assert(a ~= b and engine.GameObject.Find("Crate") == a)
    )lua");
    EXPECT_THAT(ErrorOf("engine.Object.Instantiate(engine.GameObject('Live'))"),
                HasSubstr("host error: Instantiate copies prefabs; a GameObject cannot be copied"));
}

TEST_F(ScriptTest, TransformSpacesRoundTrip) {
    // Passing false to SetParent keeps the local values instead of the world ones. The local point
    // (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 0, -2) and moved by (1, 2, 3) to (1, 2, 1).
    // LookAt takes a point or a transform: from (4, 2, 3) the parent at (1, 2, 3) lies along -x. A
    // Rect contains its minimum edges but not its maximum ones, and setting its center moves it
    // without resizing: 0 - 15 and 0 - 20 give the new corner.
    Run(R"lua(
        local V3, Q = engine.Vector3, engine.Quaternion
        local parent = engine.GameObject("Parent").transform
        parent.position = V3(1, 2, 3)
        parent.eulerAngles = V3(0, 90, 0)
        parent.localScale = V3(2, 2, 2)
        local t = engine.GameObject("Child").transform
        t:SetParent(parent, false)
        t.localPosition = V3(1, 0, 0)

        local function near(a, b) return (a - b).magnitude < 1e-4 end
        -- Turned a quarter about y, x becomes -z; then scaled by 2 and moved.
        assert(near(t.position, V3(1, 2, 1)), tostring(t.position))
        for _, p in ipairs({ V3(0, 0, 0), V3(3, -1, 7), V3(-2, 5, 0.5) }) do
            assert(near(parent:InverseTransformPoint(parent:TransformPoint(p)), p))
            assert(near(parent:InverseTransformDirection(parent:TransformDirection(p)), p))
        end
        assert(near(parent.forward, V3(1, 0, 0)) and near(parent.right, V3(0, 0, -1)))
        assert(near(Q.Euler(0, 90, 0) * V3.forward, parent.forward))
        assert(math.abs(parent.eulerAngles.y - 90) < 1e-3 and near(t.lossyScale, V3(2, 2, 2)))

        -- Moving it out keeps the world position unless asked not to.
        t:SetParent(nil)
        assert(t.parent == nil and near(t.position, V3(1, 2, 1)))
        t:LookAt(V3(1, 2, 11))
        assert(near(t.forward, V3(0, 0, 1)))
        t.position = V3(4, 2, 3)
        t:LookAt(parent)
        assert(near(t.forward, V3(-1, 0, 0)), tostring(t.forward))

        local r = engine.Rect(10, 20, 30, 40)
        assert(r.xMax == 40 and r.yMax == 60 and r.center == engine.Vector2(25, 40))
        assert(r:Contains(engine.Vector2(10, 20)) and not r:Contains(engine.Vector2(40, 20)))
        r.center = engine.Vector2(0, 0)
        assert(r == engine.Rect(-15, -20, 30, 40) and tostring(r) == "(x:-15, y:-20, width:30, height:40)")
    )lua");
}

TEST_F(ScriptTest, TimeScaleSlowsGameTimeAndThePhysicsSteps) {
    Run("engine.Time.fixedDeltaTime = 0.02; engine.Time.timeScale = 0.5");
    // The steps are counted as a difference, so any taken before this point do not matter.
    const auto stepsBefore = engine.time().physicsStepCount;
    // Ten frames of 0.04 s are 0.4 s of real time and 0.2 s of game time. The frameCount of 10
    // holds because the fixture's engine is new and no frame ran earlier.
    Frames(10, 0.04f);
    Run(R"lua(
        local T = engine.Time
        assert(math.abs(T.deltaTime - 0.02) < 1e-6 and math.abs(T.unscaledDeltaTime - 0.04) < 1e-6)
        assert(math.abs(T.time - 0.2) < 1e-5 and math.abs(T.unscaledTime - 0.4) < 1e-5)
        assert(T.frameCount == 10 and not T.inFixedTimeStep)
        T.timeScale = 0
    )lua");
    // 0.2 s of game time divided by 0.02 s per step gives 10; steps driven by real time would give
    // 20.
    EXPECT_EQ(engine.time().physicsStepCount - stepsBefore, 10u);
    // With timeScale at 0 these frames add no game time, so the clock stays at 0.2 s and the step
    // count stays at 10.
    Frames(5, 0.04f);
    Run("assert(engine.Time.deltaTime == 0 and math.abs(engine.Time.time - 0.2) < 1e-5)");
    EXPECT_EQ(engine.time().physicsStepCount - stepsBefore, 10u);
}

}  // namespace
