-- GameMgr: the entry module. It defines the lifecycle globals the shell calls and runs the game: the
-- rest of the loading bar, the title screen, the town with its buildings, and the levels the server's
-- configuration describes (the guide first, on a first start). Host events come in through
-- DevicesEvent: the end of an advert, the profile page closed.
local rapidjson = require("rapidjson")
local levels = require("levels")
local progress = require("progress")
local sound = require("sound")
local scenes = require("scenes")
local adverts = require("adverts")
local title = require("title")
local city = require("city")
local level = require("level")
local debugquery = require("debugquery")

local steps = 0
local config = { levels = {}, rewards = {}, problems = {} }
local loading  -- { done =, total = } while the level objects load under the bar

local function toTown()
    return scenes.Go("scenes/MainCity", city)
end

local function playLevel(def, guide)
    scenes.Go("scenes/Level", level, def, guide)
end

local function play()
    if not progress.GuideDone() and config.guide then
        playLevel(config.guide, true)
    else
        toTown()
    end
end

-- The shell fills the loading bar to one half; the scripts fill the rest while the level objects load
-- (into memory, so that the first heap spawns at once). The title is there under the loading screen
-- from the start; the screen goes when the last object has loaded, or after a while in any case, so
-- that a load that never ends does not keep the player out.
local loadingLimit = 10  -- seconds
local function finishLoading(launcher)
    local function done()
        if not loading then return end
        loading = nil
        launcher.loadingFillBar.fillAmount = 1
        launcher.LoadingCanvas:SetActive(false)
    end
    loading = { done = 0, total = #levels.types }
    scenes.Show(title)
    local load = AddressableExtension and AddressableExtension.LoadObject
    if not load then return done() end
    GameUtils.WaitForSeconds(launcher.gameObject, loadingLimit, done)
    load("levelObjs", function(asset)
        if not loading then return end
        loading.done = loading.done + 1
        launcher.loadingFillBar.fillAmount = 0.5 + 0.5 * math.min(1, loading.done / loading.total)
        if loading.done >= loading.total then done() end
    end)
end

function gameInit(stepsPerSecond)
    steps = stepsPerSecond
    XDebug.LogInfo("GameMgr: gameInit " .. string.format("%d", stepsPerSecond))
end

function Start()
    XDebug.LogInfo("GameMgr: Start " .. RuntimeContext.APP_NAME .. " " .. RuntimeContext.APP_VERSION)
    local launcher = Launcher.Instance
    config = levels.Parse(launcher.ConfigData)
    for _, problem in ipairs(config.problems) do XDebug.LogWarning("GameMgr: configuration: " .. problem) end
    XDebug.LogInfo("GameMgr: " .. #config.levels .. " levels" .. (config.guide and " and the guide" or ""))
    progress.Load()
    sound.FollowHost()
    title.Setup(play)
    city.Setup(config, function(def) playLevel(def, false) end)
    level.Setup(config, toTown)
    debugquery.Setup({ scenes = scenes, level = level, city = city, title = title, progress = progress, town = toTown,
                       play = function(id)
                           local def = id == 0 and config.guide or levels.Find(config, id)
                           return def ~= nil and scenes.Go("scenes/Level", level, def, id == 0)
                       end })
    finishLoading(launcher)
end

function gameUpdate(dt)
    local current = scenes.current
    if current and current.Update then current.Update(dt) end
    debugquery.Update()
end

-- What a replay compares with its recording, beside the scene's objects that the shell takes itself:
-- the screen, the player's coins and level, and the level in play (see level.Digest).
local screenNames = { [title] = "Title", [city] = "MainCity", [level] = "Level" }
function gameStateDigest()
    return { screen = screenNames[scenes.current] or (scenes.Loading() and "Loading" or "None"),
             coins = progress.Coins(), levelReached = progress.Level(), guideDone = progress.GuideDone(),
             level = level.Digest() }
end

function gameLateUpdate(dt) end
function gameFixedUpdate(dt) end

-- The back key (Android's, Escape on a desktop) closes what is open, or leaves a level for the town.
function gameKeyEvent(key)
    XDebug.LogInfo("GameMgr: key " .. key)
    local current = scenes.current
    if current and current.Back then current.Back() end
end

function gamePause() XDebug.LogInfo("GameMgr: pause") end
function gameFocus() XDebug.LogInfo("GameMgr: focus") end
function gameRelease() XDebug.LogInfo("GameMgr: release") end
function I_ShotcutDown(n) end

-- Events from the host app.
function DevicesEvent(text)
    local event, err = rapidjson.decode(text)
    if type(event) ~= "table" then
        XDebug.LogWarning("GameMgr: host event is not JSON: " .. tostring(err))
        return
    end
    local name = event["function"]
    local params = type(event.params) == "table" and event.params or {}
    XDebug.LogInfo("GameMgr: event " .. tostring(name))
    if name == "callNativeVideo" then
        adverts.OnEvent(params)
    elseif name == "navigateProfileClose" then
        if type(params.gameVoice) == "boolean" then
            sound.SetEnabled(params.gameVoice)
            city.Refresh()
        end
    elseif name == "debugQuery" and debugquery.Enabled() then
        debugquery.Request(params)
    end
end
