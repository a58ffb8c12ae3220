-- The debug query a test outside the game relies on: its points are where a tap lands on the object,
-- and requests through the data folder are run and answered there.
local ok, fixture = pcall(require, "game.fixture")
if not ok then fixture = require "fixture" end
local debugquery = require "debugquery"
local level = require "level"
local json = require "rapidjson"

local function setup()
    debugquery.Setup({ scenes = require "scenes", level = level, city = require "city",
                       title = require "title", progress = require "progress" })
end

function test_a_tap_at_an_answered_point_picks_that_object()
    fixture.freshStore()
    setup()
    local L = fixture.play(fixture.def({ "Ball", 3, "Box", 3, "Can", 3 }))
    fixture.seconds(2)
    local answer = json.decode(DebugQuery("heap"))
    test.equal(#answer.heap, 9)
    local target
    for _, o in ipairs(answer.heap) do
        if o.pickable then target = o break end
    end
    test.notNil(target, "an object no other covers")
    -- Answers count from the top-left corner, as a pointer tool does; the engine's screen from the bottom.
    fixture.tap(engine.Vector2(target.x, engine.Screen.height - target.y))
    test.equal(L.row.entries[1] and L.row.entries[1].id, target.id)
    test.equal(json.decode(DebugQuery("state")).state.level.heap, 8)
end

function test_requests_through_the_data_folder_are_run_and_answered()
    fixture.freshStore()
    setup()
    local L = fixture.play(fixture.def({ "Ball", 3, "Box", 3 }))
    local dir = engine.Application.persistentDataPath .. "/"
    os.remove(dir .. debugquery.answerFile)
    test.isTrue(json.dump({ { id = 1, pick = "match" }, { wait = 0.2 }, { id = 2, query = "slots" } },
        dir .. debugquery.requestFile))
    local answer
    test.waitUntil(function()
        level.Update(test.dt)
        debugquery.Update()
        answer = json.load(dir .. debugquery.answerFile)
        return answer and answer.id == 2
    end, 5, "the answer to request 2")
    test.isNil(io.open(dir .. debugquery.requestFile), "the request file is taken")
    test.equal(#answer.slots, 1)
    test.equal(answer.slots[1].id, L.row.entries[1].id)
end
