-- The boot component as scripts reach it: the server configuration it fetched, the count of
-- foreground asset operations that holds preloads back, and the request queue.
local json = require "rapidjson"

function test_config_data_is_the_configuration_the_server_sent()
    local sent = json.load("game/server/game_config.json")
    test.notNil(sent, "the dev server's configuration file")
    test.equal(json.decode(Launcher.Instance.ConfigData), sent)
end

function test_address_task_takes_whole_numbers()
    local L = Launcher.Instance
    local saved = L.addressTask
    test.cleanup(function() L.addressTask = saved end)
    L.addressTask = 3
    test.equal(L.addressTask, 3)
    for _, bad in ipairs({1.5, "2", true}) do
        test.raises(function() L.addressTask = bad end, "invalid value for Launcher.addressTask!")
    end
    test.equal(L.addressTask, 3)
end

function test_an_assigned_address_task_holds_preloads_back()
    local L = Launcher.Instance
    local saved = L.addressTask
    test.cleanup(function() L.addressTask = saved end)
    L.addressTask = 1  -- as if a foreground load were running
    AddressableExtension.PreloadObject("text/hello")
    test.seconds(1)
    test.equal(L.curKey, "text/hello", "the preload waits")
    -- A foreground load that completes with the count at zero starts the waiting preload.
    L.addressTask = 0
    AddressableExtension.LoadObject("text/lines")
    test.waitUntil(function() return L.curKey == nil end, 10, "the preload to finish")
    test.equal(L.addressTask, 0)
end

function test_the_request_queue_answers_a_script()
    local answer, failure
    Launcher.NetLogic:CallCloudFunction("/game/message", nil, function(text) answer = text end,
        function(code) failure = code end)
    test.waitUntil(function() return answer or failure end, 10, "the server's answer")
    test.isNil(failure)
    test.equal(answer, Launcher.Instance.UserLocalData, "the same answer the boot got")
end
