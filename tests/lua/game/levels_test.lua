-- The levels the server's configuration gives: what the game accepts, what it leaves out, and the
-- heap it generates for one.
local levels = require "levels"
local json = require "rapidjson"

function test_the_served_configuration_has_the_guide_and_nine_levels()
    local config = levels.Parse(Launcher.Instance.ConfigData)
    test.equal(config.problems, {})
    test.equal(#config.levels, 9)
    test.notNil(config.guide)
    test.equal(config.guide.time, 0, "the guide has no clock")
    for _, level in ipairs(config.levels) do
        test.isTrue(level.total % 3 == 0 and level.total <= levels.maxObjects, "level " .. level.id)
        test.notNil(level.building, "level " .. level.id)
    end
    test.equal(#levels.OfBuilding(config, "Shop"), 3)
end

function test_a_level_the_game_could_not_finish_is_left_out()
    local function objects(...) return { { type = select(1, ...), count = select(2, ...) } } end
    local cases = {
        { { id = 1, objects = objects("Ball", 4) }, "multiple of 3" },
        { { id = 1, objects = objects("Teapot", 3) }, "unknown object type Teapot" },
        { { id = 1, objects = {} }, "\"objects\"" },
        { { id = 1, slots = 2, objects = objects("Ball", 3) }, "\"slots\"" },
        { { id = 1, slots = 9, objects = objects("Ball", 3) }, "\"slots\"" },
        { { id = 1, time = -5, objects = objects("Ball", 3) }, "\"time\"" },
        { { id = 1.5, objects = objects("Ball", 3) }, "\"id\"" },
        { { id = 1, objects = objects("Ball", 63) }, "more than" },
    }
    for _, c in ipairs(cases) do
        local level, why = levels.Check(c[1], 7)
        test.isNil(level, c[2])
        test.contains(why, c[2])
    end
    local config = levels.Parse(json.encode({ levels = { cases[1][1], { id = 2, objects = objects("Ball", 3) },
                                                         { id = 2, objects = objects("Box", 3) } } }))
    test.equal(#config.levels, 1, "only the good level stays")
    test.equal(config.levels[1].id, 2)
    test.equal(#config.problems, 2, "the bad one and the second level 2")
    test.equal(#levels.Parse("not json").levels, 0)
end

function test_a_heap_holds_each_type_its_count()
    local level = assert(levels.Check({ id = 1, objects = { { type = "Ball", count = 6 }, { type = "Box", count = 3 } } }))
    local counts = {}
    for _, kind in ipairs(levels.Heap(level)) do counts[kind] = (counts[kind] or 0) + 1 end
    test.equal(counts, { Ball = 6, Box = 3 })
    test.equal(levels.Heap(level, false), { "Ball", "Box", "Ball", "Box", "Ball", "Box", "Ball", "Ball", "Ball" },
        "the guide's grid alternates its types")
end
