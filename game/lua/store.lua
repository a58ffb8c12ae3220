-- store: the settings store (engine.PlayerPrefs) the game keeps its progress and choices in. A run
-- without one (some hosts and tests open none) keeps them in memory for the run instead, and says so
-- once, rather than failing at every read.
local M = {}

local memory   -- the values, when there is no store
local checked  -- whether the store has been tried
local function prefs()
    if not checked then
        checked = true
        if not pcall(engine.PlayerPrefs.HasKey, "vok.level") then
            XDebug.LogWarning("GameMgr: no settings store; progress is kept for this run only")
            memory = {}
        end
    end
    if memory then return nil end
    return engine.PlayerPrefs
end

function M.HasKey(key)
    local p = prefs()
    if p then return p.HasKey(key) end
    return memory[key] ~= nil
end

-- A getter and a setter of one kind of value: the store's own, or memory's, which reads a value of
-- another kind as absent (as the store does).
local function kind(get, set, isKind)
    return function(key, default)
        local p = prefs()
        if p then return p[get](key, default) end
        local v = memory[key]
        if isKind(v) then return v end
        return default
    end, function(key, value)
        local p = prefs()
        if p then return p[set](key, value) end
        memory[key] = value
    end
end

M.GetInt, M.SetInt = kind("GetInt", "SetInt", function(v) return math.type(v) == "integer" end)
M.GetString, M.SetString = kind("GetString", "SetString", function(v) return type(v) == "string" end)

return M
