-- A heap of level objects in the game's level scene, for the level tests.
local heap = {}

heap.shapes = {"Ball", "Box", "Can", "Cone", "Mushroom", "Pill", "Ring", "Snowman", "Step"}

-- Loads the level scene and generates one object per shape, identifiers from `firstId` on. With
-- `grow`, each object starts growing in as it arrives. Returns the generator and the objects.
function heap.generate(firstId, grow)
    test.loadScene("scenes/Level")
    local gen = LevelGen.Instance
    test.notNil(gen, "the level scene's generator")
    local objects = {}
    gen:Gen(heap.shapes, firstId, function(go)
        if grow then go:GetComponent("LevelObj"):Init() end
        objects[#objects + 1] = go
    end, false)
    test.waitUntil(function() return #objects == #heap.shapes end, 10, "every object to arrive")
    return gen, objects
end

-- The object lying highest near the middle of the heap: nothing covers it.
function heap.topmost(gen, objects)
    local centre = gen.genPos.transform.position
    local best
    for _, go in ipairs(objects) do
        local p = go.transform.position
        local off = engine.Vector2(p.x - centre.x, p.z - centre.z).magnitude
        if off < 2.5 and (not best or p.y > best.transform.position.y) then best = go end
    end
    return best
end

return heap
