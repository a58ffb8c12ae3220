-- util.text: string helpers for the demo scripts. The module name has dots, so the file does too: release
-- scripts are found by their exact asset name.
local M = {}

function M.join(list, sep)
    return table.concat(list, sep or "")
end

return M
