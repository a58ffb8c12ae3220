// The value types' functions that step, clamp, project and turn, and the rectangle type.
#include "lua_fixture.h"

namespace {

// Each row holds a result, the expected value and an optional note for the failure message. The
// numbers are easy to follow: (3, 4, 0) has length 5, so clamping to 2.5 halves it to (1.5, 2, 0).
// Projecting onto the zero vector must give zero, not a division by zero. Rotations from
// FromToRotation are judged by where they carry a vector, since opposite directions leave the axis
// open.
TEST_F(LuaTest, VectorAndRotationFunctionsGiveTheExpectedValues) {
    // Steps of 30 and 200 degrees towards a 90 degree turn must end at 30 and at 90. Comparing w
    // before and after normalizing shows that Lerp already returns a unit quaternion.
    Run(R"lua(
        local V2, V3, Q = engine.Vector2, engine.Vector3, engine.Quaternion
        local function near(a, b) return (a - b).magnitude < 1e-4 end
        local function nearQ(a, b) return Q.Angle(a, b) < 0.1 end  -- degrees; acos near 1 is coarse in floats
        local cases = {
            { V3.MoveTowards(V3.zero, V3(10, 0, 0), 3), V3(3, 0, 0) },
            { V3.MoveTowards(V3.zero, V3(10, 0, 0), 20), V3(10, 0, 0), "never past the target" },
            { V3.MoveTowards(V3.one, V3.one, 1), V3.one, "already there" },
            { V2.MoveTowards(V2.zero, V2(0, 4), 1), V2(0, 1) },
            { V3.ClampMagnitude(V3(3, 4, 0), 2.5), V3(1.5, 2, 0) },
            { V3.ClampMagnitude(V3(3, 4, 0), 10), V3(3, 4, 0) },
            { V2.ClampMagnitude(V2(0, -8), 2), V2(0, -2) },
            { V3.LerpUnclamped(V3.zero, V3(1, 2, 3), 2), V3(2, 4, 6) },
            { V3.Lerp(V3.zero, V3(1, 2, 3), 2), V3(1, 2, 3), "Lerp clamps" },
            { V3.Project(V3(1, 1, 0), V3(2, 0, 0)), V3(1, 0, 0) },
            { V3.Project(V3(1, 1, 0), V3.zero), V3.zero },
            { V3.Reflect(V3(1, -1, 0), V3.up), V3(1, 1, 0) },
            { Q.FromToRotation(V3.right, V3.up) * V3.right, V3.up },
            { Q.FromToRotation(V3.right, V3.left) * V3.right, V3.left, "opposite directions" },
            { Q.FromToRotation(V3.forward, V3(0, 0, 5)) * V3.up, V3.up, "the same direction" },
        }
        for i, c in ipairs(cases) do
            assert(near(c[1], c[2]), "case " .. i .. " " .. (c[3] or "") .. ": " .. tostring(c[1]))
        end
        local quarter = Q.Euler(0, 90, 0)
        assert(nearQ(Q.RotateTowards(Q.identity, quarter, 30), Q.Euler(0, 30, 0)))
        assert(nearQ(Q.RotateTowards(Q.identity, quarter, 200), quarter))
        assert(nearQ(Q.Lerp(Q.identity, quarter, 0.5), Q.Euler(0, 45, 0)))
        assert(math.abs(Q.Lerp(Q.identity, quarter, 0.3).normalized.w - Q.Lerp(Q.identity, quarter, 0.3).w) < 1e-6)
        assert(engine.Color.LerpUnclamped(engine.Color.black, engine.Color.white, 0.5) == engine.Color(0.5, 0.5, 0.5, 1))
    )lua");
}

// The rectangle (10, 20, 30, 40) ends at 10 + 30 = 40 and 20 + 40 = 60. Contains takes the lower
// edges and leaves out the upper ones, so (10, 20) is inside and (40, 30) is not.
TEST_F(LuaTest, RectanglesHaveTheirCornersSizeAndCentre) {
    // MinMaxRect takes corners, so (1, 2, 4, 8) is 3 wide and 6 high. Assignment in Lua shares the
    // object, which is why resizing the copy shows in r. Each pcall must return false: an unknown
    // field and an undefined operator both raise errors.
    Run(R"lua(
        local R, V2 = engine.Rect, engine.Vector2
        local r = R(10, 20, 30, 40)
        assert(r.x == 10 and r.y == 20 and r.width == 30 and r.height == 40)
        assert(r.xMin == 10 and r.yMin == 20 and r.xMax == 40 and r.yMax == 60)
        assert(r.position == V2(10, 20) and r.size == V2(30, 40) and r.center == V2(25, 40))
        assert(r:Contains(V2(10, 20)) and r:Contains(V2(39.9, 59.9)) and not r:Contains(V2(40, 30)))
        assert(r:Overlaps(R(35, 55, 10, 10)) and not r:Overlaps(R(40, 20, 5, 5)), "edges that only touch do not")
        assert(R.MinMaxRect(1, 2, 4, 8) == R(1, 2, 3, 6) and R() == R.zero)
        local copy = r
        copy.size = V2(2, 2)
        assert(r.width == 2, "a value type is an object inside Lua")
        assert(not pcall(function() r.left = 1 end) and not pcall(function() return r + r end))
    )lua");
}

}  // namespace
