-- The guide: its objects stand in the generator's grid, can be picked, keep still, and the pointer
-- stands over the object to pick next; winning it is remembered.
local ok, fixture = pcall(require, "game.fixture")
if not ok then fixture = require "fixture" end
local progress = require "progress"

local State = LevelObj.LevelObjState

-- Where the guide's pointer points, as a screen point: the bottom middle of its picture.
local function pointedAt(L)
    local rt = L.pointer:GetComponent("engine.RectTransform")
    local scale = L.canvas.scaleFactor
    return engine.Vector2(rt.anchoredPosition.x * scale, rt.anchoredPosition.y * scale)
end

local function nearestTo(L, point)
    local best, dist
    for id in pairs(L.heap) do
        local d = (test.screenPoint(L.objects[id].go) - point).magnitude
        if not best or d < dist then best, dist = id, d end
    end
    return L.objects[best].kind, best
end

function test_the_guide_grid_is_pickable_and_the_pointer_shows_the_next_object()
    fixture.freshStore()
    local L = fixture.play(fixture.config.guide, true)
    fixture.seconds(1)
    local first = {}
    for id in pairs(L.heap) do
        local o = L.objects[id]
        test.equal(o.go.layer, engine.LayerMask.NameToLayer("Default"), "guide object " .. id .. " can be picked")
        test.equal(o.obj.State, State.WaitSelect)
        first[id] = o.go.transform.position
    end
    fixture.seconds(1)
    for id, p in pairs(first) do test.near(L.objects[id].go.transform.position, p, 1e-4, "it keeps still") end
    test.isTrue(L.pointer.activeSelf)
    test.isFalse(engine.GameObject.Find("LevelCanvas").transform:Find("Safe/Button_shuffle").gameObject.activeSelf,
        "no shuffle in the guide")

    -- After a box is taken, the pointer goes to another box.
    fixture.take(L, "Box", 1)
    local kind = nearestTo(L, pointedAt(L))
    test.equal(kind, "Box")
    fixture.take(L, "Box", 2)
    fixture.take(L, "Ball", 3)
    fixture.frames(1)
    test.equal(L.status, "won")
    test.isFalse(L.pointer.activeSelf)
    test.isTrue(progress.GuideDone())
end
