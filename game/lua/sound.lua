-- sound: music and effects through the audio player. The player keeps its two volumes in the settings
-- store, but the boot sets both from the host's sound setting at every start; the player's own choice
-- (the sound button, the profile page) is kept under "vok.sound" and applied over it.
local store = require("store")

local M = {}

local KEY = "vok.sound"

function M.Enabled()
    return store.GetInt(KEY, 1) == 1
end

-- Sets both volumes from the saved choice. Called once the scripts run, and after every change.
function M.Apply()
    local player = AudioPlayer.Instance
    if not player then return end
    local volume = M.Enabled() and 1.0 or 0.0
    player.BgmVolume = volume
    player.EffectVolume = volume
end

function M.SetEnabled(on)
    store.SetInt(KEY, on and 1 or 0)
    M.Apply()
    XDebug.LogInfo("GameMgr: sound " .. (on and "on" or "off"))
end

-- The host's sound setting as the boot read it: a player who has switched sound off on the host
-- starts with it off here too.
function M.FollowHost()
    local devices = Launcher.Instance and Launcher.Instance.devices
    if devices and devices:GetDeviceInfo("gameVoice", "true"):lower() ~= "true" then
        store.SetInt(KEY, 0)
    end
    M.Apply()
end

function M.Effect(name)
    local player = AudioPlayer.Instance
    if player then return player:PlayEffect("sound/" .. name) end
end

function M.Music(name)
    local player = AudioPlayer.Instance
    if player then player:PlayBGM("sound/" .. name) end
end

return M
