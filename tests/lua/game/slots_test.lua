-- The slot row as data: the first free slot, three alike clearing once landed, the row closing up, a
-- stuck row, and objects given back from its right end.
local slots = require "slots"

local function row(kinds, capacity)
    local r = slots.New(capacity or 7)
    for i, kind in ipairs(kinds) do
        r:Add(i, kind)
        r:Land(i)
    end
    return r
end

function test_an_object_takes_the_first_free_slot_until_the_row_is_full()
    local r = slots.New(3)
    test.equal(r:Add(10, "Ball"), 1)
    test.equal(r:Add(11, "Box"), 2)
    test.equal(r:Add(12, "Can"), 3)
    test.isTrue(r:Full())
    test.isNil(r:Add(13, "Ball"), "a full row takes no more")
    test.equal(r:Kinds(), {"Ball", "Box", "Can"})
end

function test_three_alike_clear_once_landed_and_the_rest_close_up()
    local r = slots.New(7)
    for i, kind in ipairs({"Ball", "Box", "Ball", "Can", "Ball"}) do r:Add(i, kind) end
    for _, id in ipairs({1, 2, 3, 4}) do r:Land(id) end
    test.isNil(r:Triple(), "the third Ball is still flying")
    r:Land(5)
    local triple = r:Triple()
    test.equal(triple, {1, 3, 5})
    local removed, moves = r:Remove(triple)
    test.equal(#removed, 3)
    test.equal(r:Kinds(), {"Box", "Can"})
    test.equal(moves, {{id = 2, from = 2, to = 1}, {id = 4, from = 4, to = 2}})
end

function test_a_row_full_of_landed_objects_without_three_alike_is_stuck()
    local cases = {
        {{"Ball", "Box", "Ball", "Box", "Can", "Cone", "Can"}, true},
        {{"Ball", "Box", "Ball", "Box", "Can", "Cone", "Ball"}, false},  -- three Balls clear first
        {{"Ball", "Box", "Ball", "Box", "Can", "Cone"}, false},          -- room for one more
    }
    for _, c in ipairs(cases) do
        test.equal(row(c[1]):Stuck(), c[2], table.concat(c[1], " "))
    end
    local flying = row({"Ball", "Box", "Ball", "Box", "Can", "Cone"})
    flying:Add(7, "Can")
    test.isFalse(flying:Stuck(), "an object still in flight may yet clear")
end

function test_the_last_landed_objects_go_back_from_the_right()
    local r = row({"Ball", "Box", "Can", "Cone", "Pill"})
    r:Add(6, "Ring")  -- in flight: it stays
    local removed = r:TakeLast(3)
    local ids = {}
    for i, e in ipairs(removed) do ids[i] = e.id end
    test.equal(ids, {3, 4, 5})
    test.equal(r:Kinds(), {"Ball", "Box", "Ring"})
    test.equal(r:IndexOf(6), 3, "the flying one closes up")
end
