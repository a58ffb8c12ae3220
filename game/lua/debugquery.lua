-- debugquery: a window into the running game for tests that drive it from outside (real pointer
-- input through the window) and for scripted runs. DebugQuery(name) answers JSON with where things
-- are on the screen (the heap's objects, the buttons, the town's buildings, the slots) and the state
-- of play. Outside production, requests also arrive through a file of the data folder or a host event,
-- and may ask for a press, a pick or a wait as well. docs/game.md describes the requests and answers.
local rapidjson = require("rapidjson")

local M = {}

-- The request and answer files, in the data folder.
M.requestFile, M.answerFile = "debug_query.json", "debug_answer.json"
M.pollEvery = 0.1   -- seconds of real time between two looks at the request file

local parts = {}    -- scenes, level, city, progress: set by Setup
local queue = {}
local waitUntil = 0
local nextPoll = 0
local enabled = false

function M.Setup(gameParts)
    parts = gameParts
    local devices = Launcher.Instance and Launcher.Instance.devices
    enabled = devices ~= nil and devices:GetENV() ~= "production"
end

function M.Enabled() return enabled end

-- ------------------------------------------------------------------ answers

local function screenHeight() return engine.Screen.height end

-- A world point on the screen, in pixels from the window's top-left corner (as pointer tools click),
-- or nil when it lies behind the camera.
local function onScreen(world)
    local cam = engine.Camera.main
    if not cam then return nil end
    local p = cam:WorldToScreenPoint(world)
    if p.z <= 0 then return nil end
    return math.floor(p.x + 0.5), math.floor(screenHeight() - p.y + 0.5)
end

local function pathOf(go)
    local names, t = {}, go.transform
    while t do
        table.insert(names, 1, t.gameObject.name)
        t = t.parent
    end
    return table.concat(names, "/")
end

-- The roots whose buttons count: the user interface kept across scenes, and the scene's own canvas.
local function uiRoots()
    local roots = { Launcher.Instance.UI }
    for _, name in ipairs({ "CityCanvas", "LevelCanvas" }) do
        local go = engine.GameObject.Find(name)
        if go then roots[#roots + 1] = go end
    end
    return roots
end

-- Every button that shows now (active), with its rectangle's centre and size on the screen.
local function buttons()
    local list = rapidjson.array()
    for _, root in ipairs(uiRoots()) do
        for _, b in ipairs(root:GetComponentsInChildren("engine.Button")) do
            local go = b.gameObject
            local r = go:GetComponent("engine.RectTransform").screenRect
            list[#list + 1] = {
                name = go.name, path = pathOf(go), interactable = b.interactable,
                x = math.floor(r.x + r.width / 2 + 0.5), y = math.floor(screenHeight() - (r.y + r.height / 2) + 0.5),
                width = math.floor(r.width + 0.5), height = math.floor(r.height + 0.5),
            }
        end
    end
    return list
end

local function findButton(name)
    for _, root in ipairs(uiRoots()) do
        for _, b in ipairs(root:GetComponentsInChildren("engine.Button")) do
            if b.gameObject.name == name then return b end
        end
    end
end

-- Whether a tap at the screen point (top-left pixels) would reach `go` first.
local function reachable(go, x, y)
    local cam = engine.Camera.main
    local ray = cam:ScreenPointToRay(engine.Vector2(x, screenHeight() - y))
    local hit = engine.Physics.Raycast(ray, 40, engine.LayerMask.GetMask("Default"))
    return hit ~= nil and hit.rigidbody ~= nil and hit.rigidbody.gameObject == go
end

local function heap()
    local list = rapidjson.array()
    local L = parts.level and parts.level.Current()
    if not L then return list end
    local ids = {}
    for id in pairs(L.heap) do ids[#ids + 1] = id end
    table.sort(ids)
    for _, id in ipairs(ids) do
        local o = L.objects[id]
        local x, y = onScreen(o.go.transform.position)
        if x then
            list[#list + 1] = { id = id, type = o.kind, name = o.go.name, x = x, y = y,
                                pickable = reachable(o.go, x, y) }
        end
    end
    return list
end

local function slotList()
    local list = rapidjson.array()
    local L = parts.level and parts.level.Current()
    if not L then return list end
    for i, e in ipairs(L.row.entries) do list[i] = { id = e.id, type = e.kind, landed = e.landed } end
    return list
end

local function buildings()
    local list = rapidjson.array()
    if parts.scenes.current ~= parts.city then return list end
    for _, go in ipairs(parts.city.Buildings()) do
        local collider = go:GetComponentInChildren("engine.Collider")
        local x, y = onScreen(collider and collider.bounds.center or go.transform.position)
        if x then list[#list + 1] = { name = go.name, x = x, y = y } end
    end
    return list
end

local function walkers()
    local list = rapidjson.array()
    if parts.scenes.current ~= parts.city then return list end
    for _, go in ipairs(parts.city.Walkers()) do
        local x, y = onScreen(go.transform.position)
        local obj = go:GetComponent("LevelObj")
        if x then list[#list + 1] = { type = obj.ObjType, x = x, y = y, walking = obj.State == LevelObj.LevelObjState.Walk } end
    end
    return list
end

local function sceneName()
    local c = parts.scenes.current
    if c == parts.level then return "Level" end
    if c == parts.city then return "MainCity" end
    if c == parts.title then return "Title" end
    return parts.scenes.Loading() and "Loading" or "None"
end

local function state()
    local L = parts.level and parts.level.Current()
    local s = {
        scene = sceneName(), coins = parts.progress.Coins(), levelReached = parts.progress.Level(),
        guideDone = parts.progress.GuideDone(), screen = { width = engine.Screen.width, height = engine.Screen.height },
        listOpen = parts.scenes.current == parts.city and parts.city.ListOpen() or false,
    }
    if L then
        s.level = { id = L.level.id, guide = L.guide == true, status = L.status, heap = L.heapCount,
                    slots = L.level.slots, timeLeft = L.level.time > 0 and L.timeLeft or rapidjson.null,
                    loseReason = L.loseReason or rapidjson.null }
    end
    return s
end

-- The answer to a query by name: "state", "heap", "slots", "buttons", "buildings", "walkers" or "all".
function M.Query(name)
    local all = name == "all" or name == nil
    local out = {}
    if all or name == "state" then out.state = state() end
    if all or name == "heap" then out.heap = heap() end
    if all or name == "slots" then out.slots = slotList() end
    if all or name == "buttons" then out.buttons = buttons() end
    if all or name == "buildings" then out.buildings = buildings() end
    if all or name == "walkers" then out.walkers = walkers() end
    return out
end

-- ------------------------------------------------------------------ requests

-- A heap object that makes no three: of a type the row holds fewer than two of.
local function spreadPick(L)
    local inRow = {}
    for _, e in ipairs(L.row.entries) do inRow[e.kind] = (inRow[e.kind] or 0) + 1 end
    local ids = {}
    for id in pairs(L.heap) do ids[#ids + 1] = id end
    table.sort(ids)
    for _, id in ipairs(ids) do
        if (inRow[L.objects[id].kind] or 0) < 2 then return id end
    end
end

-- A heap object worth picking: one like the first in the row, else one of the type the heap holds most.
local function matchPick(L)
    local want = L.row.entries[1] and L.row.entries[1].kind
    local count, best = {}, nil
    local ids = {}
    for id in pairs(L.heap) do ids[#ids + 1] = id end
    table.sort(ids)
    for _, id in ipairs(ids) do
        local kind = L.objects[id].kind
        if kind == want then return id end
        count[kind] = (count[kind] or 0) + 1
    end
    for _, id in ipairs(ids) do
        if not best or count[L.objects[id].kind] > count[L.objects[best].kind] then best = id end
    end
    return best
end

-- Runs one request; returns its answer (a table), or nil for a wait.
local function run(request)
    if request.wait then
        waitUntil = engine.Time.unscaledTime + request.wait
        return nil
    end
    if request.press then
        local b = findButton(request.press)
        if b and b.interactable then b:Press() end
        return { ok = b ~= nil and b.interactable }
    end
    if request.pick then
        local L = parts.level.Current()
        if not L then return { ok = false } end
        local id = request.pick
        if id == "match" then id = matchPick(L) elseif id == "spread" then id = spreadPick(L) end
        return { ok = id ~= nil and parts.level.Take(id), id = id }
    end
    if request.level then
        return { ok = parts.play(request.level) }
    end
    if request.town then
        return { ok = parts.town() }
    end
    if request.building then
        if parts.scenes.current ~= parts.city then return { ok = false } end
        parts.city.OpenList(request.building)
        return { ok = true }
    end
    return M.Query(request.query)
end

local function answer(id, body)
    body.id = id
    local path = engine.Application.persistentDataPath .. "/" .. M.answerFile
    -- Written beside, then renamed: a reader never sees half an answer.
    local ok, err = rapidjson.dump(body, path .. ".part")
    if not ok then
        XDebug.LogWarning("GameMgr: debug answer not written: " .. tostring(err))
        return
    end
    os.rename(path .. ".part", path)
end

-- Queues a request, or a list of them, as decoded from JSON.
function M.Request(request)
    if type(request) ~= "table" then return end
    if request[1] ~= nil then
        for _, r in ipairs(request) do queue[#queue + 1] = r end
    else
        queue[#queue + 1] = request
    end
end

local function poll()
    local now = engine.Time.unscaledTime
    if now < nextPoll then return end
    nextPoll = now + M.pollEvery
    local path = engine.Application.persistentDataPath .. "/" .. M.requestFile
    local f = io.open(path, "r")
    if not f then return end
    local text = f:read("a")
    f:close()
    os.remove(path)
    local request, err = rapidjson.decode(text)
    if request == nil then
        XDebug.LogWarning("GameMgr: debug request is not JSON: " .. tostring(err))
        return
    end
    M.Request(request)
end

-- Once a frame: reads new requests and runs the next one that is due.
function M.Update()
    if not enabled then return end
    poll()
    if #queue == 0 or engine.Time.unscaledTime < waitUntil then return end
    local request = table.remove(queue, 1)
    local ok, result = pcall(run, request)
    if not ok then
        XDebug.LogWarning("GameMgr: debug request failed: " .. tostring(result))
        result = { ok = false, error = tostring(result) }
    end
    if result and request.id ~= nil then answer(request.id, result) end
end

function DebugQuery(name)
    return rapidjson.encode(M.Query(name))
end

return M
