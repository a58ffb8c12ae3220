-- level: one level of play (scene "scenes/Level"). The generator spawns the heap; a picked object flies
-- into the first free slot of the row laid out in front of the camera; three alike clear; a row stuck
-- full, or the clock at zero, loses (an advert may give three objects back, or more time); an empty heap
-- wins. The guide is a level like the others, spawned in the generator's grid, with a pointer over the
-- object to pick next.
local widgets = require("widgets")
local sound = require("sound")
local slots = require("slots")
local levels = require("levels")
local progress = require("progress")
local adverts = require("adverts")

local M = {}

M.cell = 0.72        -- world units from one slot's centre to the next
M.rowHeight = 0.2    -- the row's height on the screen, as a part of it from the bottom, at most
M.margin = 0.05      -- room left at each side of the row, as a part of the screen's width
M.closeUpTime = 0.2  -- seconds an object takes to move up a slot
M.clearTime = 0.25   -- seconds a cleared object takes to shrink away

local config, toTown
local L      -- the level being played: see Enter
local ui, gen, tray

function M.Setup(gameConfig, backToTown)
    config, toTown = gameConfig, backToTown
end

local function selectState() return LevelObj.LevelObjState.Select end

-- The row's height on the screen: M.rowHeight, lower where the bowl reaches further down (a wide
-- screen) so that the tray hides none of the heap, but above the shuffle button.
local function rowY(cam, h, cell)
    local y = h * M.rowHeight
    local front = engine.GameObject.Find("BowlFront")
    if front then y = math.min(y, cam:WorldToScreenPoint(front.transform.position).y - cell * 0.7) end
    local button = ui.transform:Find("Safe/Button_shuffle")
    local floor = button.gameObject.activeSelf and button:GetComponent("engine.RectTransform").screenRect.yMax or 0
    return math.max(y, floor + cell * 0.6)
end

-- The slots' places: the centres of `n` equal cells across the screen, on the plane facing the camera at
-- the distance where one cell is M.cell wide; the tray and its cells behind them.
local function layout()
    local cam = engine.Camera.main
    local w, h = engine.Screen.width, engine.Screen.height
    local n = L.level.slots
    local margin = w * M.margin
    local spacing = (w - 2 * margin) / n
    local y = rowY(cam, h, spacing)
    local perPixel = 2 * math.tan(math.rad(cam.fieldOfView) / 2) / h  -- world units a pixel spans at distance 1
    local distance = M.cell / (spacing * perPixel)
    local forward = cam.transform.forward
    L.slotPos = {}
    for i = 1, n do
        local ray = cam:ScreenPointToRay(engine.Vector2(margin + spacing * (i - 0.5), y))
        L.slotPos[i] = ray:GetPoint(distance / engine.Vector3.Dot(ray.direction, forward))
    end
    local t = tray.transform
    t.position = (L.slotPos[1] + L.slotPos[n]) * 0.5
    t.rotation = cam.transform.rotation
    local back = t:Find("Tray")
    back.localPosition = engine.Vector3(0, 0, 0.4)
    back.localScale = engine.Vector3(n * M.cell + 0.2, M.cell + 0.2, 0.1)
    for i = 0, 7 do
        local cell = t:Find("Cell" .. i)
        cell.gameObject:SetActive(i < n)
        cell.localPosition = engine.Vector3((i + 1 - (n + 1) / 2) * M.cell, 0, 0.32)
        cell.localScale = engine.Vector3(M.cell * 0.88, M.cell * 0.88, 0.05)
    end
    L.needLayout = false
end

local function setClock()
    widgets.setText(ui, "Safe/TopBar/TimerText", widgets.clock(L.timeLeft))
end

local function arrived(go)
    local obj = go:GetComponent("LevelObj")
    obj:Init()
    L.objects[obj.ObjId] = { go = go, obj = obj, kind = obj.ObjType }
    L.heap[obj.ObjId] = true
    L.heapCount = L.heapCount + 1
end

local function spawned(level)
    return function()
        if L ~= level then return end
        L.spawned = true
        if L.guide then
            -- The grid stays as it stands (its objects keep still), but can be picked.
            for id in pairs(L.heap) do gen:EnClick(L.objects[id].go) end
        end
        L.status = "playing"
        XDebug.LogInfo("GameMgr: level " .. L.level.id .. " ready, " .. L.heapCount .. " objects")
    end
end

-- Sends a heap object to the first free slot. False when it cannot go (not in the heap, row full).
function M.Take(id)
    if not L or L.status ~= "playing" or not L.heap[id] or L.needLayout then return false end
    local o = L.objects[id]
    local slot = L.row:Add(id, o.kind)
    if not slot then return false end
    L.heap[id] = nil
    L.heapCount = L.heapCount - 1
    gen:FlyToPos(o.go, L.slotPos[slot])
    sound.Effect("pick")
    return true
end

-- A pick made through the user interface is the interface's, not the heap's.
local function picked(id)
    local events = engine.EventSystem.current
    if events and events:IsPointerOverGameObject() then return end
    M.Take(id)
end

local function clear(triple)
    local level = L
    local removed, moves = L.row:Remove(triple)
    for _, e in ipairs(removed) do
        local go = L.objects[e.id].go
        L.clearing = L.clearing + 1
        L.cleared[#L.cleared + 1] = e.kind
        GameUtils.DOScale(go.transform, engine.Vector3.zero, M.clearTime, function()
            if L ~= level then return end
            L.clearing = L.clearing - 1
            gen:Del(go)
        end)
    end
    for _, m in ipairs(moves) do gen:MoveToPos(L.objects[m.id].go, L.slotPos[m.to], M.closeUpTime) end
    sound.Effect("clear")
    XDebug.LogInfo("GameMgr: cleared three " .. removed[1].kind)
end

-- The kinds cleared in this level, each once, in the order first cleared.
local function clearedKinds()
    local seen, list = {}, {}
    for _, kind in ipairs(L.cleared) do
        if not seen[kind] then
            seen[kind] = true
            list[#list + 1] = kind
        end
    end
    return list
end

local function win()
    L.status = "won"
    gen:EndCheck()
    local reward = L.level.reward or config.rewards.levelGold
    if L.guide then progress.SetGuideDone() else progress.Won(config, L.level) end
    progress.AddCoins(reward)
    progress.AddFigures(clearedKinds())
    progress.Send()
    local panel = widgets.need(ui, "WinPanel")
    widgets.setText(panel, "Panel/RewardText", "+" .. reward)
    panel:SetActive(true)
    GameUtils.PlaySpineAnim(widgets.need(panel, "Panel/Flag"), "wave", true)
    sound.Effect("win")
    XDebug.LogInfo("GameMgr: level " .. L.level.id .. " won")
end

local function lose(reason)
    L.status = "lost"
    L.loseReason = reason
    local panel = widgets.need(ui, "LosePanel")
    widgets.setText(panel, "Panel/Title", reason == "time" and "Out of time!" or "Out of room!")
    widgets.setText(panel, "Panel/Message", reason == "time"
        and "Watch an advert for " .. config.rewards.continueSeconds .. " more seconds"
        or "Watch an advert to put " .. config.rewards.continueReturns .. " objects back and play on")
    widgets.need(panel, "Panel/Button_continue"):GetComponent("engine.Button").interactable = true
    panel:SetActive(true)
    sound.Effect("lose")
    XDebug.LogInfo("GameMgr: level " .. L.level.id .. " lost: " .. reason)
end

-- Objects from the right end of the row go back onto the heap, falling in from above it.
local function giveBack(n)
    local removed, moves = L.row:TakeLast(n)
    local anchor = gen.genPos.transform.position
    for k, e in ipairs(removed) do
        local o = L.objects[e.id]
        gen:EnClick(o.go)
        o.go:GetComponent("engine.Rigidbody").isKinematic = false
        o.go.transform.position = anchor + engine.Vector3(math.random() * 2 - 1, 1.5 + 0.6 * k, math.random() * 2 - 1)
        o.obj:Init()
        L.heap[e.id] = true
        L.heapCount = L.heapCount + 1
    end
    for _, m in ipairs(moves) do gen:MoveToPos(L.objects[m.id].go, L.slotPos[m.to], M.closeUpTime) end
    return #removed
end

-- The reward of the continue advert: room in the row, time on the clock, and play goes on.
function M.Continue()
    if not L or L.status ~= "lost" then return false end
    local back = 0
    if L.row:Full() then back = giveBack(config.rewards.continueReturns) end
    if L.level.time > 0 and L.timeLeft <= 0 then L.timeLeft = config.rewards.continueSeconds end
    widgets.show(ui, "LosePanel", false)
    L.status = "playing"
    XDebug.LogInfo("GameMgr: level " .. L.level.id .. " continues, " .. back .. " objects back")
    return true
end

-- The guide's pointer stands over the object to pick next: one like those in the row, or any.
local function pointHint()
    local pointer = L.pointer
    local want = L.row.entries[1] and L.row.entries[1].kind
    local target, any
    for id in pairs(L.heap) do
        local o = L.objects[id]
        if not any or id < any.id then any = { id = id, o = o } end
        if o.kind == want and (not target or id < target.id) then target = { id = id, o = o } end
    end
    target = target or any
    pointer:SetActive(target ~= nil and L.status == "playing")
    if not target or L.status ~= "playing" then return end
    local at = engine.Camera.main:WorldToScreenPoint(target.o.go.transform.position + engine.Vector3(0, 0.5, 0))
    local scale = L.canvas.scaleFactor
    local bob = 10 * math.sin(engine.Time.time * 6)
    pointer:GetComponent("engine.RectTransform").anchoredPosition = engine.Vector2(at.x / scale, at.y / scale + bob)
end

-- `level` from the configuration; `guide` spawns it in the generator's grid with the pointer.
function M.Enter(level, guide)
    guide = guide == true
    ui = engine.GameObject.Find("LevelCanvas")
    gen = LevelGen.Instance
    tray = engine.GameObject.Find("SlotTray")
    L = {
        level = level, guide = guide, row = slots.New(level.slots),
        objects = {}, heap = {}, heapCount = 0, cleared = {}, clearing = 0,
        spawned = false, status = "spawning", timeLeft = level.time, needLayout = true,
        canvas = ui:GetComponent("engine.Canvas"),
        pointer = widgets.need(ui, "Pointer"),
    }
    widgets.setText(ui, "Safe/TopBar/LevelText", guide and "Guide" or ("Level " .. level.id))
    widgets.show(ui, "Safe/TopBar/Clock", level.time > 0)
    widgets.show(ui, "Safe/TopBar/TimerText", level.time > 0)
    setClock()
    widgets.show(ui, "Safe/Hint", guide)
    widgets.show(ui, "Pointer", false)
    widgets.show(ui, "Safe/Button_shuffle", not guide)  -- a shuffle would throw the guide's grid about
    widgets.show(ui, "WinPanel", false)
    widgets.show(ui, "LosePanel", false)

    widgets.onClick(ui, "Safe/TopBar/Button_back", function() toTown() end)
    L.shuffle = widgets.onClick(ui, "Safe/Button_shuffle", function() M.Shuffle() end)
    widgets.onClick(ui, "WinPanel/Panel/Button_next", function() toTown() end)
    widgets.onClick(ui, "LosePanel/Panel/Button_giveUp", function() toTown() end)
    widgets.onClick(ui, "LosePanel/Panel/Button_continue", function(button)
        button.interactable = false  -- until the advert ends
        adverts.Show(adverts.CONTINUE, function() M.Continue() end, function() button.interactable = true end)
    end)

    sound.Music("level_bgm")
    gen:BeginCheck(picked)
    gen:Gen(levels.Heap(level, not guide), 1, arrived, guide, spawned(L))
    XDebug.LogInfo("GameMgr: level " .. level.id .. (guide and " (guide)" or ""))
end

function M.Shuffle()
    if not L or L.status ~= "playing" then return false end
    gen:DaLuan()
    -- Objects in the air cannot be picked well; the button waits for the heap to settle.
    L.shuffle.interactable = false
    local button = L.shuffle
    GameUtils.WaitForSeconds(button.gameObject, LevelObj.daLuanTime1 + LevelObj.daLuanTime2 + LevelObj.daLuanTime3,
        function() button.interactable = true end)
    XDebug.LogInfo("GameMgr: shuffle")
    return true
end

function M.Update(dt)
    if not L then return end
    if L.needLayout then layout() end
    local select = selectState()
    for _, e in ipairs(L.row.entries) do
        if not e.landed and L.objects[e.id].obj.State == select then L.row:Land(e.id) end
    end
    local triple = L.row:Triple()
    if triple then clear(triple) end
    if L.status == "playing" then
        if L.level.time > 0 then
            L.timeLeft = L.timeLeft - dt
            setClock()
        end
        if L.spawned and L.heapCount == 0 and L.row:Empty() and L.clearing == 0 then
            win()
        elseif L.row:Stuck() then
            lose("room")
        elseif L.level.time > 0 and L.timeLeft <= 0 then
            lose("time")
        end
    end
    if L.guide then pointHint() end
end

function M.Leave()
    adverts.Cancel(adverts.CONTINUE)
    if gen and not Core.IsNull(gen) then
        gen:EndCheck()
        gen:ClearnGen()
    end
    L, ui, gen, tray = nil, nil, nil, nil
end

function M.Back()
    if L then toTown() end
    return L ~= nil
end

-- What the level holds now, for the debug query and the tests.
function M.Current() return L end

-- The level's state as plain data, the same in a replay of the run as in its recording: the heap's
-- objects by id with their types and states, the slot row, the status and the clock. Nil outside a level.
function M.Digest()
    if not L then return nil end
    local heap = {}
    for id, o in pairs(L.objects) do
        if not Core.IsNull(o.go) then
            heap[id] = { type = o.kind, state = o.obj.State, inHeap = L.heap[id] == true }
        end
    end
    local row = {}
    for i, e in ipairs(L.row.entries) do row[i] = { id = e.id, type = e.kind, landed = e.landed } end
    return { id = L.level.id, guide = L.guide, status = L.status, loseReason = L.loseReason,
             timeLeft = L.timeLeft, heapCount = L.heapCount, objects = heap, row = row,
             cleared = L.cleared }
end

return M
