-- What scripts rely on beyond single members: class tables that construct, callbacks that stay the
-- same listener, enumerations both ways, canned answers as text assets, optional trailing arguments,
-- and assets handed back.

function test_each_prebuilt_class_table_constructs_with_no_arguments()
    for _, name in ipairs({"Launcher", "AudioPlayer", "LocalNetData", "XDebug", "LevelGen", "LevelObj"}) do
        local class = _G[name]
        local made = class()
        test.notNil(made, name)
        test.contains(tostring(made), name, "an instance of its class")
        test.raises(function() class(1) end, "invalid arguments to " .. name .. " constructor!")
    end
    -- A component made this way is on no scene object: its fields work, its behaviour is refused.
    local obj = LevelObj()
    obj.ObjId = 7
    test.equal(obj.ObjId, 7)
    test.raises(function() obj:Init() end, "LevelObj that is on no scene object")
end

function test_the_same_function_is_the_same_listener()
    local input = Launcher.inputManager
    local f, g = 0, 0
    local onF = function() f = f + 1 end
    local onG = function() g = g + 1 end
    local function tap()
        local at = engine.Vector2(5, 5)
        test.press(at)
        test.frames(1)
        test.release(at)
        test.frames(1)
    end
    input:AddEvent(InputEventEnum.Down, onF)
    input:AddEvent(InputEventEnum.Down, onF)  -- moves it to the end, adds nothing
    input:AddEvent(InputEventEnum.Down, onG)
    test.cleanup(function()
        input:RemoveEvent(InputEventEnum.Down, onF)
        input:RemoveEvent(InputEventEnum.Down, onG)
    end)
    tap()
    test.equal({f, g}, {1, 1})
    input:RemoveEvent(InputEventEnum.Down, onF)
    tap()
    test.equal({f, g}, {1, 2}, "only the removed function stops")
    test.raises(function() input:AddEvent("Pressed", onF) end, "invalid arguments to InputManager.AddEvent!")
end

function test_enumerations_read_by_name_and_by_number()
    test.equal(InputEventEnum.Click, 0)
    test.equal(InputEventEnum[0], "Click")
    test.equal(InputEventEnum[InputEventEnum.BegingDrag], "BegingDrag")
    test.isTrue(LevelObjState == LevelObj.LevelObjState, "one table under both names")
    test.equal(LevelObjState[LevelObjState.Idel], "Idel")

    -- an enumeration argument or field takes the name as well as the number; a name it lacks is refused
    local text = engine.GameObject("Label"):AddComponent("engine.Text")
    text.alignment = "MiddleCenter"
    test.equal(text.alignment, engine.TextAnchor.MiddleCenter)
    text.alignment = engine.TextAnchor.UpperLeft
    test.equal(text.alignment, 0)
    test.raises(function() text.alignment = "Middle" end, "Text.alignment")
end

function test_canned_answers_are_text_assets_and_every_argument_after_the_name_may_be_left_out()
    local store = Launcher.Instance.LocalNetData
    local byName = {}
    for _, asset in ipairs(store.data) do byName[asset.name] = asset.text end
    test.notNil(byName.ListDevicesInfo, "the simulated host's listing")
    test.equal(type(byName.AccessKey), "string")

    store:CallCloudFunction("/nowhere")  -- no callback: nothing to answer
    local answer
    store:CallCloudFunction("/nowhere", nil, function(text) answer = text end)
    test.seconds(0.1)
    test.equal(answer, '{"error":404}')
    test.raises(function() store:CallCloudFunction() end, "invalid arguments to LocalNetData.CallCloudFunction!")
end

function test_the_preload_key_and_stack_take_asset_keys()
    local L = Launcher.Instance
    local savedKey, savedQueue = L.curKey, L.preloadQueue
    test.cleanup(function()
        L.curKey = savedKey
        L.preloadQueue = savedQueue
    end)
    L.curKey = "text/hello"
    test.equal(L.curKey, "text/hello")
    L.curKey = nil
    test.isNil(L.curKey)
    test.raises(function() L.curKey = 5 end, "host error: Launcher.curKey holds an asset key")
    L.preloadQueue = {"a", "b"}
    test.equal(L.preloadQueue, {"a", "b"}, "bottom of the stack first")
end

function test_an_object_result_of_an_after_frame_step_and_a_colour()
    test.loadScene("scenes/Level")
    local gen = LevelGen.Instance
    gen:LateUpdate()  -- one picking pass, as after every frame update
    test.isNil(gen.SelectGameObject)
    test.equal(getmetatable(LevelObj.OutlineColor), getmetatable(engine.Color(0, 0, 0, 1)), "a colour")
end

-- An asset a load hands over as a plain object goes back into any member that holds one.
function test_a_loaded_asset_is_assigned_to_a_member()
    local canvas = engine.GameObject("Canvas")
    canvas:AddComponent("engine.Canvas")
    local child = engine.GameObject("Picture")
    child.transform:SetParent(canvas.transform)
    local raw = child:AddComponent("engine.RawImage")
    local loaded
    AddressableExtension.LoadObject("textures/ui/ui_bar", function(asset) loaded = asset end)
    test.waitUntil(function() return loaded ~= nil end)
    raw.texture = loaded
    test.equal(raw.texture, loaded)
    raw.texture = nil
    test.isNil(raw.texture)
end
