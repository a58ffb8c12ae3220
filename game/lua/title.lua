-- title: the title panel of the start scene (under BaseCanvas): Play, an advert for free coins, and
-- the line that shows the last reward. The advert's reward is saved on the game server; a call that
-- fails for good offers to try again.
local rapidjson = require("rapidjson")
local widgets = require("widgets")
local prompt = require("prompt")
local adverts = require("adverts")
local progress = require("progress")

local M = {}
local panel
local onPlay

function M.SetReward(line)
    if not panel then return end
    widgets.setText(panel, "RewardText", line)
    XDebug.LogInfo("GameMgr: " .. line)
end

local function saveReward(p)
    Launcher.NetLogic:CallCloudFunction("/game/sync", { gold = tostring(p.gold) },
        function(answer) XDebug.LogInfo("GameMgr: reward saved") end,
        function(code)
            prompt.Show(Launcher.Instance, "Your reward could not be saved. Check your connection and try again.")
        end)
end

local function rewarded(p)
    progress.AddCoins(math.type(p.value) == "integer" and p.value or 0)
    M.SetReward("Reward: " .. tostring(p.value) .. " coins, red bag " .. rapidjson.encode(p.redBag))
    saveReward(p)
end

-- `play` is called when the player presses Play.
function M.Setup(play)
    onPlay = play
    adverts.SetDefault(rewarded, function() M.SetReward("The advert did not finish") end)
end

function M.Enter()
    panel = widgets.need(Launcher.Instance.BaseCanvas, "TitlePanel")
    panel:SetActive(true)
    widgets.onClick(panel, "Button_play", function() onPlay() end)
    widgets.onClick(panel, "Button_advert", function()
        adverts.Show(adverts.TITLE, rewarded, function() M.SetReward("The advert did not finish") end)
    end)
end

function M.Leave()
    if panel then panel:SetActive(false) end
end

return M
