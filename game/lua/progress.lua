-- progress: what the player has reached, kept in the settings store: the highest level open to them,
-- their coins, whether they have played the guide, and the types of the objects they have cleared
-- (which walk about the town). Each change is saved at once; a level won or coins earned also go to the
-- game server through a signed call. A first start takes the coins and level of the server's message
-- data.
local rapidjson = require("rapidjson")
local prompt = require("prompt")

local M = {}

local prefs = require("store")
local KEYS = { level = "vok.level", coins = "vok.coins", guide = "vok.guide", figures = "vok.figures" }
M.maxFigures = 6

local function messageData()
    local text = Launcher.Instance and Launcher.Instance.UserLocalData or ""
    local data = rapidjson.decode(text)
    return type(data) == "table" and data or {}
end

-- Fills the store from the message data where it holds nothing yet.
function M.Load()
    local data = messageData()
    if not prefs.HasKey(KEYS.coins) then
        prefs.SetInt(KEYS.coins, math.type(data.gold) == "integer" and data.gold >= 0 and data.gold or 0)
    end
    if not prefs.HasKey(KEYS.level) then
        prefs.SetInt(KEYS.level, math.type(data.level) == "integer" and data.level >= 1 and data.level or 1)
    end
end

function M.Level() return prefs.GetInt(KEYS.level, 1) end
function M.Coins() return prefs.GetInt(KEYS.coins, 0) end
function M.GuideDone() return prefs.GetInt(KEYS.guide, 0) == 1 end
function M.SetGuideDone() prefs.SetInt(KEYS.guide, 1) end

function M.IsOpen(level) return level.id <= M.Level() end
function M.IsWon(level) return level.id < M.Level() end

function M.AddCoins(n)
    prefs.SetInt(KEYS.coins, math.max(0, M.Coins() + n))
end

-- Winning a level opens the next one of the list (ids need not follow each other).
function M.Won(config, level)
    local nextId = level.id + 1
    for _, l in ipairs(config.levels) do
        if l.id > level.id then
            nextId = l.id
            break
        end
    end
    if nextId > M.Level() then prefs.SetInt(KEYS.level, nextId) end
end

function M.Figures()
    local list = {}
    for kind in prefs.GetString(KEYS.figures, ""):gmatch("[^,]+") do list[#list + 1] = kind end
    return list
end

-- The types cleared join the town's figures: each type once, the most recent last, at most maxFigures.
function M.AddFigures(kinds)
    local list = M.Figures()
    for _, kind in ipairs(kinds) do
        for i = #list, 1, -1 do
            if list[i] == kind then table.remove(list, i) end
        end
        list[#list + 1] = kind
    end
    while #list > M.maxFigures do table.remove(list, 1) end
    prefs.SetString(KEYS.figures, table.concat(list, ","))
end

-- Sends the level reached and the coins to the game server. The sign covers both values, so that the
-- server can tell they are what this player's game sent. A call that fails for good offers to try
-- again (the queue holds it until then); `onSaved`, if given, runs once the server has it. Returns
-- whether the call was made.
function M.Send(onSaved)
    local level, coins = tostring(M.Level()), tostring(M.Coins())
    if not (GameUtils and GameUtils.GenSign) then
        XDebug.LogWarning("GameMgr: progress kept on this device only: GameUtils.GenSign is not published")
        return false
    end
    local ok, sign = pcall(GameUtils.GenSign, level, coins)
    if not ok then
        XDebug.LogWarning("GameMgr: progress kept on this device only: " .. tostring(sign))
        return false
    end
    Launcher.NetLogic:CallCloudFunction("/game/progress", { level = level, coins = coins },
        function(answer)
            XDebug.LogInfo("GameMgr: progress saved " .. level .. " " .. coins)
            if onSaved then onSaved() end
        end,
        function(code)
            XDebug.LogWarning("GameMgr: progress not saved (" .. tostring(code) .. ")")
            prompt.Show(Launcher.Instance, "Your progress could not be saved. Check your connection and try again.")
        end,
        { sign = sign })
    return true
end

return M
