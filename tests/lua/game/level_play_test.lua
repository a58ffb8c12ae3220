-- A level played in the game's level scene: picks through the pointer, three alike clearing, the win
-- and what it keeps, the two ways to lose and the continue that an advert pays for.
local ok, fixture = pcall(require, "game.fixture")
if not ok then fixture = require "fixture" end
local level = require "level"
local progress = require "progress"

local State = LevelObj.LevelObjState

function test_a_tapped_object_flies_to_the_first_slot_and_three_alike_clear()
    fixture.freshStore()
    local L = fixture.play(fixture.def({ "Ball", 3, "Box", 3 }))
    fixture.seconds(2)  -- the heap settles
    -- One pick through the pointer: the ball that a tap on its screen point reaches.
    local balls = fixture.ofKind(L, "Ball")
    local target
    for _, id in ipairs(balls) do
        local go = L.objects[id].go
        local hit = engine.Physics.Raycast(engine.Camera.main:ScreenPointToRay(test.screenPoint(go)), 40,
            engine.LayerMask.GetMask("Default"))
        if hit and hit.rigidbody and hit.rigidbody.gameObject == go then target = id break end
    end
    test.notNil(target, "a ball a tap can reach")
    fixture.tap(test.screenPoint(L.objects[target].go))
    test.equal(L.row:Kinds(), { "Ball" })
    test.isNil(L.heap[target], "it left the heap")
    fixture.settle()
    test.equal(L.objects[target].obj.State, State.Select)
    test.near(L.objects[target].go.transform.position, L.slotPos[1], 1e-3)

    fixture.take(L, "Box", 1)
    fixture.take(L, "Ball", 2)
    test.equal(L.row:Kinds(), { "Box" }, "the three balls cleared and the box moved up")
    test.near(L.objects[L.row.entries[1].id].go.transform.position, L.slotPos[1], 1e-3)
    for _, id in ipairs(balls) do test.isTrue(Core.IsNull(L.objects[id].go), "cleared ball " .. id .. " is gone") end
    test.equal(L.heapCount, 2)
end

function test_an_empty_heap_wins_and_the_win_is_kept()
    fixture.freshStore()
    progress.Load()
    local coins = progress.Coins()
    local def = fixture.config.levels[1]
    local L = fixture.play(def)
    for _, o in ipairs(def.objects) do fixture.take(L, o.type, o.count) end
    fixture.frames(2)
    test.equal(L.status, "won")
    test.isTrue(fixture.panel("WinPanel").activeSelf)
    test.equal(progress.Coins(), coins + def.reward)
    test.equal(progress.Level(), fixture.config.levels[2].id, "the next level is open")
    test.equal(#progress.Figures(), #def.objects, "each type cleared walks in the town")
    test.isFalse(level.Take(next(L.objects)), "nothing more is picked")
end

function test_a_stuck_row_loses_and_the_continue_gives_three_objects_back()
    fixture.freshStore()
    local L = fixture.play(fixture.def({ "Ball", 3, "Box", 3, "Can", 3 }, 5))
    fixture.take(L, "Ball", 2)
    fixture.take(L, "Box", 2)
    fixture.take(L, "Can", 1)
    fixture.frames(1)
    test.equal(L.status, "lost")
    test.equal(L.loseReason, "room")
    test.isTrue(fixture.panel("LosePanel").activeSelf)
    test.isFalse(level.Take(fixture.ofKind(L, "Can")[1]), "a lost level takes no pick")

    test.isTrue(level.Continue())
    test.equal(L.status, "playing")
    test.isFalse(fixture.panel("LosePanel").activeSelf)
    test.equal(L.row:Kinds(), { "Ball", "Ball" }, "the last three went back")
    test.equal(L.heapCount, 7)
    fixture.seconds(2)
    for _, kind in ipairs({ "Box", "Can" }) do
        for _, id in ipairs(fixture.ofKind(L, kind)) do
            local state = L.objects[id].obj.State
            test.isTrue(state == State.WaitSelect or state == State.Init, kind .. " " .. id .. " is in the heap again")
        end
    end
    fixture.take(L, "Ball", 1)
    test.equal(L.row:Count(), 0, "a given-back level plays on")
end

function test_the_clock_running_out_loses_and_the_continue_adds_time()
    fixture.freshStore()
    local L = fixture.play(fixture.def({ "Ball", 3 }, 7, 1.5))
    fixture.seconds(1)
    test.equal(L.status, "playing")
    fixture.seconds(0.6)
    test.equal(L.status, "lost")
    test.equal(L.loseReason, "time")
    test.isTrue(level.Continue())
    test.near(L.timeLeft, fixture.config.rewards.continueSeconds, 0.1)
    test.equal(L.row:Count(), 0, "an empty row gives nothing back")
end

-- The generator picks whatever lies under the finger, buttons or not; a tap on a button must not also
-- send the object behind it to the slots.
function test_a_tap_on_a_button_picks_nothing_behind_it()
    fixture.freshStore()
    local L = fixture.play(fixture.def({ "Ball", 3, "Box", 3 }))
    fixture.seconds(2)
    local button = engine.GameObject.Find("LevelCanvas").transform:Find("Safe/Button_shuffle").gameObject
    local at = button:GetComponent("engine.RectTransform").screenRect.center
    -- The runner's pointer reaches the generator's picking; whether it reaches the interface's event
    -- system too shows in a press of a button over nothing.
    local probed = 0
    local probe = button:GetComponent("engine.Button"):AddListener(function() probed = probed + 1 end)
    fixture.tap(at)
    button:GetComponent("engine.Button"):RemoveListener(probe)
    if probed == 0 then test.skip("the test runner's pointer does not reach the user interface's event system") end
    fixture.seconds(2.5)  -- the shuffle that press made
    -- An object of the heap held right behind the button.
    local id = fixture.ofKind(L, "Box")[1]
    local go = L.objects[id].go
    go:GetComponent("engine.Rigidbody").isKinematic = true
    go.transform.position = engine.Camera.main:ScreenPointToRay(at):GetPoint(12)
    L.objects[id].obj:Select()  -- out of the heap's area, where a waiting object would be put back
    local hit = engine.Physics.Raycast(engine.Camera.main:ScreenPointToRay(at), 40, engine.LayerMask.GetMask("Default"))
    test.isTrue(hit ~= nil and hit.rigidbody.gameObject == go, "the box is what a pick ray meets there")
    fixture.tap(at)
    test.isTrue(L.heap[id], "the box stays in the heap")
    test.equal(L.row:Count(), 0)
    test.isFalse(button:GetComponent("engine.Button").interactable, "the button shuffled the heap")
end
