-- slots: the row of slots a picked object flies into, as data. An object takes the first free slot;
-- it counts once it has landed; three landed objects of one type clear, and the objects behind them
-- close up. A row that is full of landed objects with no three alike is stuck: the level is lost.
local M = {}

local Row = {}
Row.__index = Row

function M.New(capacity)
    return setmetatable({ capacity = capacity, entries = {} }, Row)
end

function Row:Count() return #self.entries end
function Row:Full() return #self.entries >= self.capacity end
function Row:Empty() return #self.entries == 0 end

-- Puts the object into the first free slot and returns that slot (1 on the left), or nil when the
-- row is full.
function Row:Add(id, kind)
    if self:Full() then return nil end
    self.entries[#self.entries + 1] = { id = id, kind = kind, landed = false }
    return #self.entries
end

function Row:IndexOf(id)
    for i, e in ipairs(self.entries) do
        if e.id == id then return i end
    end
end

function Row:Land(id)
    local i = self:IndexOf(id)
    if i then self.entries[i].landed = true end
    return i ~= nil
end

-- The slots of the first three landed objects of a type that has three landed, in slot order, or nil.
function Row:Triple()
    local byKind = {}
    for i, e in ipairs(self.entries) do
        if e.landed then
            local list = byKind[e.kind] or {}
            byKind[e.kind] = list
            list[#list + 1] = i
            if #list == 3 then return list end
        end
    end
end

-- Takes the entries at `slots` out of the row. Returns them, and the moves of the entries that close
-- up behind them: { id =, from =, to = } for each entry whose slot changed.
function Row:Remove(slots)
    local gone = {}
    for _, i in ipairs(slots) do gone[i] = true end
    local kept, removed, moves = {}, {}, {}
    for i, e in ipairs(self.entries) do
        if gone[i] then
            removed[#removed + 1] = e
        else
            kept[#kept + 1] = e
            if i ~= #kept then moves[#moves + 1] = { id = e.id, from = i, to = #kept } end
        end
    end
    self.entries = kept
    return removed, moves
end

-- Takes out up to `n` landed entries from the right end (the reward of an advert gives objects back
-- to the heap); returns them. Entries still flying stay: they have not arrived to be given back.
function Row:TakeLast(n)
    local slots = {}
    for i = #self.entries, 1, -1 do
        if #slots == n then break end
        if self.entries[i].landed then table.insert(slots, 1, i) end
    end
    local removed, moves = self:Remove(slots)
    return removed, moves
end

function Row:AllLanded()
    for _, e in ipairs(self.entries) do
        if not e.landed then return false end
    end
    return true
end

function Row:Stuck()
    return self:Full() and self:AllLanded() and self:Triple() == nil
end

function Row:Kinds()
    local list = {}
    for i, e in ipairs(self.entries) do list[i] = e.kind end
    return list
end

return M
