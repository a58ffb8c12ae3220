-- A script that keeps a handle to something destroyed gets a Lua error that names it, whatever it does
-- with the handle.

function test_using_a_destroyed_object_raises_an_error_naming_it()
    local go = engine.GameObject("doomed")
    local transform = go.transform
    engine.Object.Destroy(go)
    test.frames(1)
    local uses = {
        {function() return go.name end, "GameObject (GameObject.name)"},
        {function() go:SetActive(false) end, "GameObject (GameObject.SetActive)"},
        {function() go.layer = 3 end, "GameObject (GameObject.layer)"},
        {function() return transform.position end, "Transform (Transform.position)"},
    }
    for _, use in ipairs(uses) do test.raises(use[1], "attempt to use a destroyed " .. use[2]) end
end

function test_a_shell_component_of_an_unloaded_scene_is_refused()
    test.loadScene("scenes/Level")
    local gen = LevelGen.Instance
    test.notNil(gen)
    engine.Object.Destroy(gen.gameObject)
    test.frames(1)
    test.isNil(LevelGen.Instance)
    test.raises(function() gen:EndCheck() end, "attempt to use a destroyed LevelGen (LevelGen.EndCheck)")
    test.raises(function() return gen.genCount end, "attempt to use a destroyed LevelGen (LevelGen.genCount)")
end
