-- Shared by the game's tests: a level of the test's own played in the game's level scene, the game's
-- configuration, and a clean slate in the settings store.
local levels = require "levels"
local level = require "level"

local M = {}

M.config = levels.Parse(Launcher.Instance.ConfigData)

local KEYS = { "vok.level", "vok.coins", "vok.guide", "vok.figures", "vok.sound" }

-- Empties the game's keys of the settings store now and again when the test ends.
function M.freshStore()
    local function clear()
        for _, k in ipairs(KEYS) do engine.PlayerPrefs.DeleteKey(k) end
    end
    clear()
    test.cleanup(clear)
end

-- A level of `objects` ({type, count} pairs), checked as the configuration's are.
function M.def(objects, slots, time, id)
    local list = {}
    for i = 1, #objects, 2 do list[#list + 1] = { type = objects[i], count = objects[i + 1] } end
    local def = assert(levels.Check({ id = id or 99, objects = list, slots = slots or 7, time = time or 0 }))
    return def
end

-- The game's frame work runs from gameUpdate, which a test run does not call: these run frames with the
-- level's update after each, as a game run does.
function M.frames(n)
    for _ = 1, n do
        test.frames(1)
        level.Update(test.dt)
    end
end

function M.seconds(s)
    M.frames(math.ceil(s / test.dt - 1e-6))
end

function M.tap(at)
    test.press(at)
    level.Update(test.dt)
    test.release(at)
    level.Update(test.dt)
end

-- A test run stops at the takeover, with the boot's loading screen still over everything; the game
-- takes it away when it starts.
function M.hideLoadingScreen()
    local screen = Launcher.Instance.LoadingCanvas
    if not screen.activeSelf then return end
    screen:SetActive(false)
    test.cleanup(function() screen:SetActive(true) end)
end

-- Loads the level scene, enters `def` and runs frames until its heap is ready. Returns the level's
-- state table; `M.toTown` counts the times the level asked to go back to the town.
function M.play(def, guide)
    M.toTown = 0
    M.hideLoadingScreen()
    test.loadScene("scenes/Level")
    level.Setup(M.config, function() M.toTown = M.toTown + 1 end)
    level.Enter(def, guide)
    test.cleanup(function() level.Leave() end)
    test.waitUntil(function()
        level.Update(test.dt)
        return level.Current().status == "playing"
    end, 10, "the heap to be spawned")
    return level.Current()
end

-- The identifiers of the heap's objects of `kind`, lowest first.
function M.ofKind(L, kind)
    local ids = {}
    for id in pairs(L.heap) do
        if L.objects[id].kind == kind then ids[#ids + 1] = id end
    end
    table.sort(ids)
    return ids
end

-- Takes `n` objects of `kind` into the row, then lets them land (and three alike clear).
function M.take(L, kind, n)
    local ids = M.ofKind(L, kind)
    for i = 1, n do test.isTrue(level.Take(ids[i]), "take " .. kind .. " " .. tostring(ids[i])) end
    M.settle()
end

-- Long enough for flights to land, triples to clear and the row to close up.
function M.settle()
    M.seconds(0.8)
end

function M.panel(name)
    return engine.GameObject.Find("LevelCanvas").transform:Find(name).gameObject
end

return M
