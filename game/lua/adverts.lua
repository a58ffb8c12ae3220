-- adverts: rewarded adverts played by the host. The host's answer, the "callNativeVideo" event, does
-- not say which advert it ends, so the reward goes to whoever asked last. A failed advert keeps that
-- asker: the host's call waits in the request queue, and trying again may still bring its reward.
local rapidjson = require("rapidjson")
local prompt = require("prompt")

local M = {}

-- The placements the server knows: the free coins of the title screen, the continue of a lost level.
M.TITLE, M.CONTINUE = 1, 2

local pending  -- { position =, onReward =, onFail = }
local default  -- the same, for rewards nobody asked for

function M.SetDefault(onReward, onFail)
    default = { onReward = onReward, onFail = onFail }
end

function M.Show(position, onReward, onFail)
    pending = { position = position, onReward = onReward, onFail = onFail }
    Launcher.Instance.devices:CallNativeAsync("callNativeVideo", rapidjson.encode({ position = position }))
end

function M.Pending() return pending and pending.position end

-- Forgets the asker, for one that goes away (a level that is left) before the host answers.
function M.Cancel(position)
    if pending and pending.position == position then pending = nil end
end

-- The "callNativeVideo" event's params.
function M.OnEvent(params)
    local asker = pending or default
    if params.result == "success" then
        pending = nil
        if asker and asker.onReward then asker.onReward(params) end
    else
        if asker and asker.onFail then asker.onFail(params) end
        prompt.Show(Launcher.Instance, "The advert did not finish. Check your connection and try again.")
    end
end

return M
