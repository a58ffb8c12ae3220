-- widgets: small helpers for the panels of the scenes: finding an object by its path, setting a text,
-- wiring a button (with the click sound) and showing or hiding a part.
local sound = require("sound")

local M = {}

-- The object at `path` below `parent` (names joined by "/"), or nil.
function M.find(parent, path)
    local t = parent.transform:Find(path)
    return t and t.gameObject
end

-- The object at `path`, or an error naming what is missing: a scene that lacks a part the scripts
-- drive is a content fault, better found at once than as a nil much later.
function M.need(parent, path)
    local go = M.find(parent, path)
    if not go then error("widgets: " .. parent.name .. " has no " .. path, 2) end
    return go
end

function M.setText(parent, path, text)
    M.need(parent, path):GetComponent("engine.Text").text = text
end

-- Makes a press of the button at `path` call `fn(button)` (and only that), with the click sound.
function M.onClick(parent, path, fn)
    local button = M.need(parent, path):GetComponent("engine.Button")
    button:RemoveAllListeners()
    button:AddListener(function()
        sound.Effect("click")
        fn(button)
    end)
    return button
end

function M.show(parent, path, on)
    M.need(parent, path):SetActive(on == true)
end

-- "1:05" for 65 seconds; never negative.
function M.clock(seconds)
    local s = math.max(0, math.ceil(seconds))
    return string.format("%d:%02d", s // 60, s % 60)
end

return M
