-- autoplay: the game playing itself for a while, for long unattended runs (a soak). It sends the debug
-- query's own requests, as a test driving the game from outside would: from the title into the town,
-- then each open level in turn. In a level it picks what makes three, shuffles now and then, and in
-- every third level fills the row on purpose, to take the continue advert the first time it loses and
-- give up the second. It logs a line of figures every minute of play and ends the run when its time
-- is up. Started by the debug request {"autoplay": seconds}.
local adverts = require("adverts")

local M = {}

M.actEvery = 0.3       -- seconds of game time between two actions
M.townStay = 2         -- seconds in the town before the next level
M.firstShuffle = 3     -- seconds into a level before its first shuffle
M.shuffleEvery = 15    -- seconds of a level between two shuffles
M.reportEvery = 60     -- seconds of play between two lines of figures
M.advertWait = 10      -- seconds an advert may take before the level is given up

local parts, run
local endAt, nextAct, nextReport, startedAt
local figures       -- levels started, won, lost; adverts watched; picks; shuffles
local current       -- the level being played: { id =, losses =, spread =, nextShuffle = }
local inTownSince
local nextLevel = 1

function M.Active() return endAt ~= nil end

-- `gameParts` as the debug query has them; `send` runs one debug request and returns its answer.
function M.Start(gameParts, send, seconds)
    parts, run = gameParts, send
    local now = engine.Time.unscaledTime
    startedAt, endAt, nextAct, nextReport = now, now + seconds, now, now + M.reportEvery
    figures = { started = 0, won = 0, lost = 0, adverts = 0, picks = 0, shuffles = 0 }
    current, inTownSince = nil, nil
    XDebug.LogInfo("GameMgr: autoplay for " .. seconds .. " s")
end

local function report(now)
    XDebug.LogInfo(string.format(
        "GameMgr: autoplay: %d s, %d levels started, %d won, %d lost, %d adverts, %d picks, %d shuffles",
        math.floor(now - startedAt + 0.5), figures.started, figures.won, figures.lost, figures.adverts,
        figures.picks, figures.shuffles))
end

local function press(name) return run({ press = name }).ok end

local function newLevel(id, now, spread)
    return { id = id, spread = spread, continued = false, lost = false, nextShuffle = now + M.firstShuffle }
end

local function inTown(now)
    current = nil
    if not inTownSince then inTownSince = now end
    if now - inTownSince < M.townStay then return end
    inTownSince = nil
    -- The level reached is one past the last once all are won: every level that exists is played in turn.
    if nextLevel > parts.progress.Level() or not run({ level = nextLevel }).ok then
        nextLevel = 1
        return
    end
    figures.started = figures.started + 1
    current = newLevel(nextLevel, now, figures.started % 3 == 0)
    nextLevel = nextLevel + 1
end

local function inLevel(now, level)
    if not current or current.id ~= level.level.id then current = newLevel(level.level.id, now, false) end
    if level.status == "won" then
        if not current.won then
            current.won = true
            figures.won = figures.won + 1
        end
        press("Button_next")
    elseif level.status == "lost" then
        if not current.lost then
            current.lost = true
            figures.lost = figures.lost + 1
        end
        if current.advertUntil then
            -- The advert plays; its reward brings the level back into play. One that does not end
            -- in time, or fails, ends the level as a second loss does.
            if adverts.Pending() and now < current.advertUntil then return end
            current.advertUntil = nil
        elseif not current.continued then
            if press("Button_continue") then
                figures.adverts = figures.adverts + 1
                current.continued, current.spread = true, false
                current.advertUntil = now + M.advertWait
            end
            return
        end
        press("Button_giveUp")
    elseif level.status == "playing" then
        current.lost, current.advertUntil = false, nil
        if not level.guide and now >= current.nextShuffle and press("Button_shuffle") then
            figures.shuffles = figures.shuffles + 1
            current.nextShuffle = now + M.shuffleEvery
            return
        end
        local answer = run({ pick = current.spread and "spread" or "match" })
        if not answer.ok and current.spread then answer = run({ pick = "match" }) end
        if answer.ok then figures.picks = figures.picks + 1 end
    end
end

-- Once a frame, from the debug query's update.
function M.Update()
    if not endAt then return end
    local now = engine.Time.unscaledTime
    if now >= endAt then
        report(now)
        XDebug.LogInfo("GameMgr: autoplay done")
        endAt = nil
        engine.Application.Quit()
        return
    end
    if now >= nextReport then
        nextReport = nextReport + M.reportEvery
        report(now)
    end
    if now < nextAct or parts.scenes.Loading() or Launcher.Instance.LoadingCanvas.activeSelf then return end
    nextAct = now + M.actEvery
    local scene = parts.scenes.current
    if scene == parts.title then
        press("Button_play")
    elseif scene == parts.city then
        inTown(now)
    elseif scene == parts.level and parts.level.Current() then
        inLevel(now, parts.level.Current())
    end
end

return M
