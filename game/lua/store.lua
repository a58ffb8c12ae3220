-- store: the settings store (engine.PlayerPrefs) the game keeps its progress and choices in. A run
-- without one (some hosts and tests open none) keeps them in memory for the run instead, and says so
-- once, rather than failing at every read.
local M = {}

local memory
local function prefs()
    if memory then return nil end
    local ok = pcall(engine.PlayerPrefs.HasKey, "vok.level")
    if ok then return engine.PlayerPrefs end
    XDebug.LogWarning("GameMgr: no settings store; progress is kept for this run only")
    memory = {}
    return nil
end

function M.HasKey(key)
    local p = prefs()
    if p then return p.HasKey(key) end
    return memory[key] ~= nil
end

function M.GetInt(key, default)
    local p = prefs()
    if p then return p.GetInt(key, default) end
    local v = memory[key]
    return math.type(v) == "integer" and v or default
end

function M.SetInt(key, value)
    local p = prefs()
    if p then return p.SetInt(key, value) end
    memory[key] = value
end

function M.GetString(key, default)
    local p = prefs()
    if p then return p.GetString(key, default) end
    local v = memory[key]
    return type(v) == "string" and v or default
end

function M.SetString(key, value)
    local p = prefs()
    if p then return p.SetString(key, value) end
    memory[key] = value
end

return M
