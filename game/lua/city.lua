-- city: the town (scene "scenes/MainCity"). Its heads-up bar shows the coins and the level reached, with
-- the sound and profile buttons; a tapped building lists its levels; the types the player has cleared
-- walk about the square.
local rapidjson = require("rapidjson")
local widgets = require("widgets")
local sound = require("sound")
local progress = require("progress")
local levels = require("levels")

local M = {}

M.buildings = { Shop = true, Tower = true, Hall = true }
M.rows = 6  -- the level list's rows in the scene

local ui, list, gen
local config, onLevel
local figures = {}  -- { go =, last = } of the walkers

function M.Setup(gameConfig, startLevel)
    config, onLevel = gameConfig, startLevel
end

local function refreshBar()
    widgets.setText(ui, "Safe/TopBar/CoinText", tostring(progress.Coins()))
    widgets.setText(ui, "Safe/TopBar/LevelText", "Level " .. progress.Level())
    local icon = widgets.need(ui, "Safe/TopBar/Button_sound/Icon"):GetComponent("engine.RawImage")
    icon.color = engine.Color(1, 1, 1, sound.Enabled() and 1 or 0.3)
end

function M.ListOpen() return list ~= nil and list.activeSelf end

function M.CloseList()
    if list then list:SetActive(false) end
end

-- The level list of one building: a row per level, locked ones greyed, won ones starred.
function M.OpenList(building)
    local own = levels.OfBuilding(config, building)
    widgets.setText(list, "Panel/Title", building)
    if #own > M.rows then
        XDebug.LogWarning("GameMgr: " .. building .. " has " .. #own .. " levels; the list shows " .. M.rows)
    end
    for i = 1, M.rows do
        local row = widgets.need(list, "Panel/Row" .. i)
        local level = own[i]
        row:SetActive(level ~= nil)
        if level then
            local open, won = progress.IsOpen(level), progress.IsWon(level)
            widgets.setText(row, "Label", level.id .. "   " .. level.name)
            widgets.show(row, "Lock", not open)
            widgets.show(row, "Star", won)
            local button = widgets.onClick(list, "Panel/Row" .. i, function()
                M.CloseList()
                onLevel(level)
            end)
            button.interactable = open
            row:GetComponent("engine.RawImage").color = open and (won and engine.Color(0.3, 0.55, 0.95, 1)
                or engine.Color(0.35, 0.75, 0.4, 1)) or engine.Color(0.55, 0.55, 0.6, 1)
        end
    end
    -- The panel fits its rows: the title above them, room for the close button below.
    local shown = math.min(#own, M.rows)
    widgets.need(list, "Panel"):GetComponent("engine.RectTransform").sizeDelta = engine.Vector2(640, 300 + 128 * shown)
    list:SetActive(true)
    XDebug.LogInfo("GameMgr: levels of " .. building)
end

-- The building a tapped collider belongs to: the collider's own object or one above it.
function M.BuildingOf(go)
    local t = go and go.transform
    while t do
        if M.buildings[t.gameObject.name] then return t.gameObject.name end
        t = t.parent
    end
end

local function tapped(go)
    if M.ListOpen() then return end
    local events = engine.EventSystem.current
    if events and events:IsPointerOverGameObject() then return end
    local building = M.BuildingOf(go)
    if building then
        sound.Effect("click")
        M.OpenList(building)
    end
end

-- Keeps each walker upright and turned towards where it last went: the walk itself only flips it
-- between facing right and (upside down) left, which suits a flat sprite, not these.
local function faceWalkers()
    for i = #figures, 1, -1 do
        local f = figures[i]
        if Core.IsNull(f.go) then
            table.remove(figures, i)
        else
            local p = f.go.transform.position
            if f.last then
                local step = engine.Vector3(p.x - f.last.x, 0, p.z - f.last.z)
                if step.sqrMagnitude > 1e-6 then
                    f.facing = engine.Quaternion.LookRotation(step.normalized, engine.Vector3.up)
                end
            end
            f.go.transform.rotation = f.facing or engine.Quaternion.identity
            f.last = p
        end
    end
end

local function spawnWalkers()
    figures = {}
    local kinds = progress.Figures()
    if #kinds == 0 or not gen then return end
    gen:Gen(kinds, 1, function(go)
        go:GetComponent("LevelObj"):Idle()
        figures[#figures + 1] = { go = go }
    end, true)
end

function M.Enter()
    ui = engine.GameObject.Find("CityCanvas")
    list = widgets.need(ui, "LevelListPanel")
    gen = LevelGen.Instance
    list:SetActive(false)
    refreshBar()
    widgets.onClick(ui, "Safe/TopBar/Button_sound", function()
        sound.SetEnabled(not sound.Enabled())
        refreshBar()
    end)
    widgets.onClick(ui, "Safe/TopBar/Button_profile", function()
        Launcher.Instance.devices:CallNativeAsync("navigateProfile", rapidjson.encode({ from = "town" }))
    end)
    widgets.onClick(list, "Panel/Button_close", M.CloseList)
    MainCityClick.Instance:BeginCheck(tapped)
    spawnWalkers()
    sound.Music("bgm")
    XDebug.LogInfo("GameMgr: town")
end

function M.Update(dt)
    faceWalkers()
end

-- The sound setting may change under the town (the profile page): the bar follows.
function M.Refresh()
    if ui and not Core.IsNull(ui) then refreshBar() end
end

function M.Leave()
    if MainCityClick.Instance then MainCityClick.Instance:EndCheck() end
    if gen and not Core.IsNull(gen) then gen:ClearnGen() end
    figures, ui, list, gen = {}, nil, nil, nil
end

-- Back key: the list closes; otherwise nothing.
function M.Back()
    if M.ListOpen() then
        M.CloseList()
        return true
    end
    return false
end

-- For the debug query: where the buildings are, and the walkers.
function M.Buildings()
    local out = {}
    for name in pairs(M.buildings) do
        local go = engine.GameObject.Find(name)
        if go then out[#out + 1] = go end
    end
    table.sort(out, function(a, b) return a.name < b.name end)
    return out
end

function M.Walkers()
    local out = {}
    for _, f in ipairs(figures) do
        if not Core.IsNull(f.go) then out[#out + 1] = f.go end
    end
    return out
end

return M
