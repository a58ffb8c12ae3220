-- title: the title panel of the start scene (under BaseCanvas), with its advert button and the
-- line that shows the last reward.
local find = require("widgets").find

local M = {}
local panel

function M.Show(launcher, onAdvert)
    panel = find(launcher.BaseCanvas, "TitlePanel")
    panel:SetActive(true)
    local button = find(panel, "Button_advert"):GetComponent("engine.Button")
    button:AddListener(onAdvert)
end

function M.SetReward(line)
    if not panel then return end
    find(panel, "RewardText"):GetComponent("engine.Text").text = line
    XDebug.LogInfo("GameMgr: " .. line)
end

return M
