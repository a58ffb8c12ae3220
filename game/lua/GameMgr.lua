-- GameMgr: the entry module. It defines the lifecycle globals the shell calls, shows the title screen
-- once the shell hands over, and plays a simulated rewarded advert from its button.
local rapidjson = require("rapidjson")
local title = require("title")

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
        else
            title.SetReward("The advert did not finish")
        end
    end
end
