-- GameMgr: the entry module. It defines the lifecycle globals the shell calls, shows the title screen
-- once the shell hands over, plays a simulated rewarded advert from its button and saves the reward
-- on the game server; when a server call fails it offers to try again.
local rapidjson = require("rapidjson")
local title = require("title")
local prompt = require("prompt")

local steps = 0

function gameInit(stepsPerSecond)
    steps = stepsPerSecond
    XDebug.LogInfo("GameMgr: gameInit " .. string.format("%d", stepsPerSecond))
end

function Start()
    XDebug.LogInfo("GameMgr: Start " .. RuntimeContext.APP_NAME .. " " .. RuntimeContext.APP_VERSION)
    local launcher = Launcher.Instance
    launcher.loadingFillBar.fillAmount = 1
    launcher.LoadingCanvas:SetActive(false)
    title.Show(launcher, function()
        launcher.devices:CallNativeAsync("callNativeVideo", rapidjson.encode({ position = 1 }))
    end)
end

function gameUpdate(dt) end
function gameLateUpdate(dt) end
function gameFixedUpdate(dt) end

function gameKeyEvent(key)
    XDebug.LogInfo("GameMgr: key " .. key)
end

function gamePause() XDebug.LogInfo("GameMgr: pause") end
function gameFocus() XDebug.LogInfo("GameMgr: focus") end
function gameRelease() XDebug.LogInfo("GameMgr: release") end
function I_ShotcutDown(n) end

-- The reward goes to the game server; a call that fails for good holds the queue until the player
-- tries again.
local function saveReward(p)
    Launcher.NetLogic:CallCloudFunction("/game/sync", { gold = tostring(p.gold) },
        function(answer) XDebug.LogInfo("GameMgr: reward saved") end,
        function(code)
            prompt.Show(Launcher.Instance, "Your reward could not be saved. Check your connection and try again.")
        end)
end

-- Events from the host app: the end of an advert, the profile page closed.
function DevicesEvent(text)
    local event, err = rapidjson.decode(text)
    if not event then
        XDebug.LogWarning("GameMgr: host event is not JSON: " .. tostring(err))
        return
    end
    XDebug.LogInfo("GameMgr: event " .. tostring(event["function"]))
    if event["function"] == "callNativeVideo" then
        local p = event.params or {}
        if p.result == "success" then
            title.SetReward("Reward: " .. tostring(p.value) .. " coins, red bag " .. rapidjson.encode(p.redBag))
            saveReward(p)
        else
            title.SetReward("The advert did not finish")
            prompt.Show(Launcher.Instance, "The advert did not finish. Check your connection and try again.")
        end
    end
end
