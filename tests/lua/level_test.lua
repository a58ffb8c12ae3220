-- The level generator and its objects as scripts drive them: picking reported to a Lua function, and
-- the tuning values shared through the class table.
local heap = require "level_heap"

local State = LevelObj.LevelObjState

function test_a_pick_reaches_a_lua_function_as_an_integer_identifier()
    local gen, objects = heap.generate(1000, true)
    test.seconds(5)  -- the heap comes to rest
    local target = heap.topmost(gen, objects)
    test.notNil(target, "an object near the middle of the heap")

    local clicks = {}
    gen:BeginCheck(function(id) clicks[#clicks + 1] = id end)
    local at = test.screenPoint(target)
    test.press(at)
    test.equal(gen.SelectGameObject, target)
    test.release(at)

    test.equal(#clicks, 1)
    test.equal(math.type(clicks[1]), "integer")
    test.equal(clicks[1], target:GetComponent("LevelObj").ObjId)
    test.isTrue(clicks[1] >= 1000 and clicks[1] < 1000 + #heap.shapes, "an identifier of this heap")
end

function test_time_assigned_on_the_class_table_changes_every_object()
    local saved = LevelObj.time
    test.cleanup(function() LevelObj.time = saved end)
    local _, objects = heap.generate(1, false)
    LevelObj.time = 30
    for _, go in ipairs(objects) do go:GetComponent("LevelObj"):Init() end
    test.seconds(0.5)
    for _, go in ipairs(objects) do test.equal(go:GetComponent("LevelObj").State, State.Init, go.name) end

    -- Every object still growing reads the new duration at its next step, and is done with it.
    LevelObj.time = 0.1
    test.near(LevelObj.time, 0.1)
    test.seconds(0.1)
    for _, go in ipairs(objects) do test.equal(go:GetComponent("LevelObj").State, State.WaitSelect, go.name) end
end
