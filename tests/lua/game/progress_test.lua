-- What the game keeps of the player: the figures of the town, the levels opened, the first start's
-- values from the message data, and the signed save on the game server.
local ok, fixture = pcall(require, "game.fixture")
if not ok then fixture = require "fixture" end
local progress = require "progress"
local json = require "rapidjson"

function test_the_town_keeps_each_type_once_the_latest_last_and_six_at_most()
    fixture.freshStore()
    progress.AddFigures({ "Ball", "Box" })
    progress.AddFigures({ "Can", "Ball" })
    test.equal(progress.Figures(), { "Box", "Can", "Ball" })
    progress.AddFigures({ "Cone", "Pill", "Ring", "Step" })
    test.equal(progress.Figures(), { "Can", "Ball", "Cone", "Pill", "Ring", "Step" })
end

function test_winning_opens_the_next_level_and_never_closes_one()
    fixture.freshStore()
    local config = { levels = { { id = 1 }, { id = 2 }, { id = 5 } } }
    progress.Load()
    test.equal(progress.Level(), 1)
    progress.Won(config, config.levels[2])
    test.equal(progress.Level(), 5, "ids need not follow each other")
    progress.Won(config, config.levels[1])
    test.equal(progress.Level(), 5, "winning an old level again changes nothing")
    test.isTrue(progress.IsWon(config.levels[2]))
    test.isTrue(progress.IsOpen(config.levels[3]))
    test.isFalse(progress.IsWon(config.levels[3]))
end

function test_a_first_start_takes_coins_and_level_from_the_message_data()
    fixture.freshStore()
    local data = json.decode(Launcher.Instance.UserLocalData)
    progress.Load()
    test.equal(progress.Coins(), data.gold)
    test.equal(progress.Level(), data.level)
    progress.AddCoins(-10 * data.gold)
    test.equal(progress.Coins(), 0, "coins never go below none")
    progress.Load()
    test.equal(progress.Coins(), 0, "what the store holds wins over the message data")
end

local function sends()
    if not (GameUtils and GameUtils.GenSign) then test.skip("needs GameUtils.GenSign published to scripts") end
end

function test_the_progress_goes_to_the_game_server_signed()
    sends()
    fixture.freshStore()
    progress.Load()
    progress.AddCoins(7)
    local expected = "progress saved " .. progress.Level() .. " " .. progress.Coins()
    local saved = false
    local lines = test.logLines(function()
        test.isTrue(progress.Send(function() saved = true end))
        test.waitUntil(function() return saved end, 10, "the save")
    end)
    test.contains(table.concat(lines, "\n"), expected)
end

-- The dev server answers a queued fault's route from its admin routes, which sit beside the game's.
local function failNext(route, times)
    local done = false
    Launcher.NetLogic:CallCloudFunction("/../__admin/fail?status=503&count=" .. times .. "&path=/vantigo" .. route, nil,
        function() done = true end)
    test.waitUntil(function() return done end, 10, "the fault to be queued")
end

function test_a_save_that_fails_offers_to_try_again_and_then_goes_through()
    sends()
    fixture.freshStore()
    progress.Load()
    fixture.hideLoadingScreen()
    failNext("/game/progress", 3)
    local prompt = Launcher.Instance.PopCanvas.transform:Find("TryAgainPanel").gameObject
    local saved = false
    progress.Send(function() saved = true end)
    test.waitUntil(function() return prompt.activeSelf end, 20, "the try-again prompt")
    test.isFalse(saved)
    test.contains(prompt.transform:Find("Message").gameObject:GetComponent("engine.Text").text, "progress")
    prompt.transform:Find("Button_tryAgain").gameObject:GetComponent("engine.Button"):Press()
    test.isFalse(prompt.activeSelf)
    test.waitUntil(function() return saved end, 10, "the save sent again")
end
