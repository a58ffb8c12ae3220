-- What the test runner promises every test: a new empty scene with the boot's services kept, the same
-- random seed, frames of one fixed length, and cleanups that run last one first.
local drawn
local cleaned = {}

function test_a_test_leaves_an_object_and_draws_numbers()
    engine.GameObject("left by an earlier test")
    drawn = {math.random(1, 1000000), math.random()}
    test.cleanup(function() cleaned[#cleaned + 1] = "first" end)
    test.cleanup(function() cleaned[#cleaned + 1] = "second" end)
end

function test_the_next_starts_afresh_with_the_same_seed()
    if not drawn then test.skip("runs after test_a_test_leaves_an_object_and_draws_numbers") end
    test.isNil(engine.GameObject.Find("left by an earlier test"))
    test.notNil(Launcher.Instance, "the boot's services stay")
    test.equal({math.random(1, 1000000), math.random()}, drawn)
    test.equal(cleaned, {"second", "first"})
end

function test_frames_and_seconds_advance_game_time_by_whole_frames()
    local t0 = test.time()
    test.frames(3)
    test.near(test.time() - t0, 3 * test.dt, 1e-5)
    test.seconds(0.5)
    test.near(test.time() - t0, (3 + math.ceil(0.5 / test.dt)) * test.dt, 1e-5)
    test.frames(0)
    test.raises(function() test.frames(-1) end, "test.frames wants a whole number")
end
