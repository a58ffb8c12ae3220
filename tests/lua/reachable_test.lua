-- Every class of the shell is reachable from scripts by its name.

local function lookup(path)
    local v = _G
    for part in path:gmatch("[^.]+") do
        if type(v) ~= "table" then return nil end
        v = v[part]
    end
    return v
end

local function checkReachable(paths)
    local missing = {}
    for _, path in ipairs(paths) do
        if type(lookup(path)) ~= "table" then missing[#missing + 1] = path end
    end
    test.equal(missing, {}, "not reachable")
end

function test_the_published_classes_are_reachable()
    checkReachable({"Launcher", "AudioPlayer", "LocalNetData", "XDebug", "LevelGen", "LevelObj", "NetLogic",
        "AndroidDevices", "FakeDevices", "InputManager", "Show3DImage", "MainCityClick", "FixedCameraToWidth",
        "D3Anchors", "SafeArea", "TextOutline", "UIView", "GameUtils", "Core", "GameObjectExtend", "WaitExtend",
        "TweeningExten", "LevelObj.LevelObjState"})
    test.equal(LevelObj.LevelObjState.Init, 0)
    test.equal(LevelObj.LevelObjState.None, 12)
end

function test_the_rest_of_the_shell_is_reachable()
    checkReachable({"BaseDevices", "InputEventEnum", "LuaScriptMgr", "AddressableExtension",
        "RemoteContent.AddressableURL", "UIWeight", "GameConst", "LevelObjState", "_BaseInput", "MouseInput",
        "TouchInput", "Script", "RSA"})
end

-- The classes that are not prebuilt find each member by its name when a script first uses it.
function test_members_of_the_other_classes_resolve_by_name()
    local devices = Launcher.Instance.devices
    test.equal(BaseDevices.GetENV(devices), devices:GetENV(), "a contract method on either bridge")
    test.equal(type(GameConst.Name), "string")
    test.contains(RemoteContent.AddressableURL.URL, "/content/")
    test.equal(type(GameUtils.GenSign("a", "b")), "string")
    test.equal(type(Launcher.inputManager.input.Press), "boolean", "the pointer source")
    test.isTrue(LuaScriptMgr.Instance ~= nil)
    test.isNil(GameConst.NoSuchMember)
    test.isNil(GameConst.NoSuchMember, "a miss is not kept as a member")
end
