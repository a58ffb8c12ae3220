-- GameMgr: the entry module of the demo content. It defines the lifecycle globals the shell calls and
-- hands the frame on to the demo's small modules.
local util = require("util.text")

local frames = 0

function gameInit(stepsPerSecond)
    print(util.join({ "gameInit", tostring(stepsPerSecond) }, " "))
end

function Start()
    print("Start " .. RuntimeContext.APP_NAME .. " " .. RuntimeContext.APP_VERSION)
end

function gameUpdate(dt)
    frames = frames + 1
end

function gameLateUpdate(dt) end
function gameFixedUpdate(dt) end
function gameKeyEvent(key) end
function gamePause() end
function gameFocus() end
function gameRelease() end
function I_ShotcutDown(n) end

function DevicesEvent(json)
    print("DevicesEvent " .. json)
end
