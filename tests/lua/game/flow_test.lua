-- The game's entry module: host events reach the right part of the game, and a first start goes from
-- the title through the guide to the town.
local ok, fixture = pcall(require, "game.fixture")
if not ok then fixture = require "fixture" end
require "GameMgr"
local level = require "level"
local scenes = require "scenes"
local progress = require "progress"

-- Host events reach the scripts through the handler the boot looks up after the entry module ran,
-- which a test run does not do.
local function hostEventsToScripts()
    local launcher = Launcher.Instance
    local before = launcher._LuaFuncDevicesEvent
    launcher._LuaFuncDevicesEvent = DevicesEvent
    test.cleanup(function() launcher._LuaFuncDevicesEvent = before end)
end

function test_the_continue_advert_pays_its_reward_to_the_lost_level()
    fixture.freshStore()
    hostEventsToScripts()
    local L = fixture.play(fixture.def({ "Ball", 3, "Box", 3, "Can", 3 }, 4))
    fixture.take(L, "Ball", 2)
    fixture.take(L, "Box", 2)
    fixture.frames(1)
    test.equal(L.status, "lost")
    local button = fixture.panel("LosePanel/Panel/Button_continue"):GetComponent("engine.Button")
    button:Press()
    test.isFalse(button.interactable, "one advert at a time")
    -- The simulated host plays it, the game server pays it (a signed call), the event comes back.
    test.waitUntil(function()
        level.Update(test.dt)
        return L.status == "playing"
    end, 10, "the advert's reward")
    test.equal(L.row:Count(), 1, "three objects went back to the heap")
end

function test_the_profile_page_sets_the_sound_as_it_closes()
    fixture.freshStore()
    local player = AudioPlayer.Instance
    local bgm, effects = player.BgmVolume, player.EffectVolume
    test.cleanup(function()
        player.BgmVolume, player.EffectVolume = bgm, effects
    end)
    DevicesEvent('{"function":"navigateProfileClose", "params":{"gameVoice":false}}')
    test.equal(player.BgmVolume, 0)
    test.equal(player.EffectVolume, 0)
    test.equal(engine.PlayerPrefs.GetInt("vok.sound", 1), 0, "the choice is kept for the next start")
    DevicesEvent('{"function":"navigateProfileClose","params":{"gameVoice":true}}')
    test.equal(player.BgmVolume, 1)
    DevicesEvent("not json")  -- logged and dropped
end

function test_a_first_start_plays_the_guide_then_goes_to_the_town()
    if not (AddressableExtension and AddressableExtension.LoadScene) then
        test.skip("needs AddressableExtension.LoadScene published to scripts")
    end
    fixture.freshStore()
    fixture.hideLoadingScreen()
    test.cleanup(function()
        if scenes.current and scenes.current.Leave then scenes.current.Leave() end
        scenes.current = nil
    end)
    gameInit(50)
    Start()
    local play = Launcher.Instance.BaseCanvas.transform:Find("TitlePanel/Button_play").gameObject
    test.waitUntil(function() return play.activeInHierarchy end, 15, "the title")
    play:GetComponent("engine.Button"):Press()
    test.waitUntil(function()
        gameUpdate(test.dt)
        return level.Current() and level.Current().status == "playing"
    end, 10, "the guide")
    local L = level.Current()
    test.isTrue(L.guide)
    for _, o in ipairs(fixture.config.guide.objects) do fixture.take(L, o.type, o.count) end
    fixture.frames(1)
    test.equal(L.status, "won")
    test.isTrue(progress.GuideDone())
    fixture.panel("WinPanel/Panel/Button_next"):GetComponent("engine.Button"):Press()
    test.waitUntil(function()
        gameUpdate(test.dt)
        return engine.GameObject.Find("CityCanvas") ~= nil
    end, 10, "the town")
    test.isFalse(play.activeInHierarchy, "the title is gone")
    -- The types the guide cleared walk about the square.
    local city = require "city"
    test.waitUntil(function()
        gameUpdate(test.dt)
        return #city.Walkers() == #fixture.config.guide.objects
    end, 5, "the walkers")
    -- Each walks off sooner or later, upright and facing the way it goes.
    local walked, last = {}, {}
    for _ = 1, math.ceil(8 / test.dt) do
        test.frames(1)
        gameUpdate(test.dt)
        for i, go in ipairs(city.Walkers()) do
            local p = go.transform.position
            local step = last[i] and engine.Vector3(p.x - last[i].x, 0, p.z - last[i].z)
            if step and step.magnitude > 1e-3 then
                walked[i] = true
                test.isTrue(engine.Vector3.Dot(go.transform.forward, step.normalized) > 0.99, go.name .. " faces its way")
            end
            test.near(go.transform.up, engine.Vector3.up, 1e-3, go.name .. " upright")
            last[i] = p
        end
    end
    test.equal(#walked, #city.Walkers(), "every walker walked")
end
