-- widgets: helpers for the demo scripts' panels of the start scene.
local M = {}

-- The object at `path` below `parent` (names joined by "/"), or nil.
function M.find(parent, path)
    local t = parent.transform:Find(path)
    return t and t.gameObject
end

return M
