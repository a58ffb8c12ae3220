-- levels: the game's levels as the server's configuration gives them (the text of its "result"):
-- per level the object types and how many of each, the number of slots and a time limit. A level the
-- game could not finish (an unknown type, a count that three-of-a-kind clears cannot empty) is left out
-- with a warning rather than offered to the player.
local rapidjson = require("rapidjson")

local M = {}

-- The level objects the content holds (Assets/GameRes/3DObjs/<type>).
M.types = { "Ball", "Box", "Can", "Cone", "Mushroom", "Pill", "Ring", "Snowman", "Step", "Figure" }
local known = {}
for _, t in ipairs(M.types) do known[t] = true end

-- The slot row has cells for this many; three are needed to clear anything.
M.minSlots, M.maxSlots = 3, 8
M.maxObjects = 60

local defaults = { levelGold = 10, continueSeconds = 30, continueReturns = 3 }

local function whole(v) return math.type(v) == "integer" end

-- The checked form of one level entry, or nil and why it cannot be played.
function M.Check(entry, slotsDefault)
    if type(entry) ~= "table" then return nil, "a level must be an object" end
    if not whole(entry.id) or entry.id < 0 then return nil, "\"id\" must be a whole number" end
    local level = {
        id = entry.id,
        name = type(entry.name) == "string" and entry.name or ("Level " .. entry.id),
        building = type(entry.building) == "string" and entry.building or nil,
        slots = entry.slots == nil and (slotsDefault or 7) or entry.slots,
        time = entry.time == nil and 0 or entry.time,
        reward = entry.reward,
        objects = {},
        total = 0,
    }
    if not whole(level.slots) or level.slots < M.minSlots or level.slots > M.maxSlots then
        return nil, "\"slots\" must be a whole number from " .. M.minSlots .. " to " .. M.maxSlots
    end
    if type(level.time) ~= "number" or level.time < 0 then
        return nil, "\"time\" must be a number of seconds, 0 for no limit"
    end
    if level.reward ~= nil and (not whole(level.reward) or level.reward < 0) then
        return nil, "\"reward\" must be a whole number"
    end
    if type(entry.objects) ~= "table" or #entry.objects == 0 then
        return nil, "\"objects\" must list the level's objects"
    end
    for _, o in ipairs(entry.objects) do
        if type(o) ~= "table" or not known[o.type] then
            return nil, "unknown object type " .. tostring(type(o) == "table" and o.type or o)
        end
        if not whole(o.count) or o.count <= 0 or o.count % 3 ~= 0 then
            return nil, o.type .. ": \"count\" must be a multiple of 3"
        end
        level.objects[#level.objects + 1] = { type = o.type, count = o.count }
        level.total = level.total + o.count
    end
    if level.total > M.maxObjects then return nil, "more than " .. M.maxObjects .. " objects" end
    return level
end

-- The configuration: { levels = {...} by id, guide = level or nil, rewards = {...}, problems = {...} }.
-- A configuration that is no JSON gives no levels and one problem.
function M.Parse(text)
    local out = { levels = {}, rewards = {}, problems = {} }
    for k, v in pairs(defaults) do out.rewards[k] = v end
    local config, err = rapidjson.decode(text or "")
    if type(config) ~= "table" then
        out.problems[1] = "the configuration is not a JSON object: " .. tostring(err)
        return out
    end
    if type(config.rewards) == "table" then
        for k, v in pairs(config.rewards) do
            if defaults[k] ~= nil and whole(v) and v >= 0 then out.rewards[k] = v end
        end
    end
    local seen = {}
    for i, entry in ipairs(type(config.levels) == "table" and config.levels or {}) do
        local level, why = M.Check(entry, config.slots)
        if level and seen[level.id] then level, why = nil, "a second level " .. level.id end
        if level then
            seen[level.id] = true
            out.levels[#out.levels + 1] = level
        else
            out.problems[#out.problems + 1] = "level " .. i .. ": " .. why
        end
    end
    table.sort(out.levels, function(a, b) return a.id < b.id end)
    if config.guide ~= nil then
        local guide, why = M.Check(config.guide, config.slots)
        if guide then out.guide = guide else out.problems[#out.problems + 1] = "guide: " .. why end
    end
    return out
end

function M.Find(config, id)
    for _, level in ipairs(config.levels) do
        if level.id == id then return level end
    end
end

function M.OfBuilding(config, building)
    local list = {}
    for _, level in ipairs(config.levels) do
        if level.building == building then list[#list + 1] = level end
    end
    return list
end

-- The generator's entries for a level, shuffled with `random(m, n)` (math.random by default). Without
-- `shuffle` (the guide) the types take turns, so that equal objects stand apart in its grid.
function M.Heap(level, shuffle, random)
    local list = {}
    if shuffle == false then
        local left = {}
        for i, o in ipairs(level.objects) do left[i] = o.count end
        repeat
            local added = false
            for i, o in ipairs(level.objects) do
                if left[i] > 0 then
                    list[#list + 1], left[i], added = o.type, left[i] - 1, true
                end
            end
        until not added
        return list
    end
    for _, o in ipairs(level.objects) do
        for _ = 1, o.count do list[#list + 1] = o.type end
    end
    random = random or math.random
    for i = #list, 2, -1 do
        local j = random(1, i)
        list[i], list[j] = list[j], list[i]
    end
    return list
end

return M
