-- scenes: moving between the title, the town and a level. The scene being left is told first (so that
-- it lets go of what it spawned), then the next scene loads in its place and its controller starts.
local M = {}

M.current = nil  -- the controller of the scene on screen: title, city or level
local loading = false

-- Loads the scene `key` and starts `controller` in it with `...`. Returns false when the scene cannot be
-- loaded (the shell offers no scene loading to scripts) or another load is under way.
function M.Go(key, controller, ...)
    if loading then return false end
    local load = AddressableExtension and AddressableExtension.LoadScene
    if not load then
        XDebug.LogError("GameMgr: cannot load " .. key .. ": AddressableExtension.LoadScene is not published")
        return false
    end
    if M.current and M.current.Leave then M.current.Leave() end
    M.current = nil
    loading = true
    local args = table.pack(...)
    XDebug.LogInfo("GameMgr: loading " .. key)
    load(key, function()
        loading = false
        M.current = controller
        controller.Enter(table.unpack(args, 1, args.n))
    end)
    return true
end

-- For a controller that shows without a scene of its own (the title, over the start scene).
function M.Show(controller, ...)
    if M.current and M.current.Leave then M.current.Leave() end
    M.current = controller
    controller.Enter(...)
end

function M.Loading() return loading end

return M
