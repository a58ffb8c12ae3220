-- prompt: the "try again" prompt of the start scene (under PopCanvas). After a server call has failed
-- three times the request queue holds it, and every later call waits behind it, until Retry: the
-- prompt says what failed and its button sends the held call again.
local find = require("widgets").find

local M = {}
local panel

function M.Show(launcher, text)
    panel = panel or find(launcher.PopCanvas, "TryAgainPanel")
    find(panel, "Message"):GetComponent("engine.Text").text = text
    local button = find(panel, "Button_tryAgain"):GetComponent("engine.Button")
    button:RemoveAllListeners()
    button:AddListener(function()
        panel:SetActive(false)
        Launcher.NetLogic:Retry()
    end)
    panel:SetActive(true)
    XDebug.LogInfo("GameMgr: try again? " .. text)
end

return M
