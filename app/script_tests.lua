-- The Lua half of `vok --test`: the `test` library that test scripts call, and the loop that loads
-- the test files, runs every test_* function and reports each outcome. The C++ half
-- (app/script_test_suite.cpp) has already put its natives in `test` (frames, press, loadScene, ...)
-- and hands the loop its own primitives in `test._host`: the files, the output, the fresh scene of
-- each test, the log and the counts.
local host = test._host
test._host = nil

-- Taken now: a test may replace any global without breaking the report of its own failure.
local G, coroutine, debug, math, string, table = _G, coroutine, debug, math, string, table
local error, getmetatable, ipairs, load, next, pairs, pcall, rawequal, setmetatable, tonumber, tostring, type,
    xpcall = error, getmetatable, ipairs, load, next, pairs, pcall, rawequal, setmetatable, tonumber, tostring,
    type, xpcall

-- Values as a failure message shows them: strings quoted, tables by their first entries.
local function show(v, depth)
    local t = type(v)
    if t == "string" then return string.format("%q", v) end
    local mt = getmetatable(v)
    if t ~= "table" or (mt ~= nil and (type(mt) ~= "table" or mt.__tostring)) then return tostring(v) end
    depth = depth or 0
    if depth > 1 then return "{...}" end
    local parts, n = {}, 0
    for k, x in pairs(v) do
        n = n + 1
        if n > 6 then
            parts[#parts + 1] = "..."
            break
        end
        local key = type(k) == "string" and k:match("^[%a_][%w_]*$") and k or "[" .. show(k, depth + 1) .. "]"
        parts[#parts + 1] = key .. " = " .. show(x, depth + 1)
    end
    return "{" .. table.concat(parts, ", ") .. "}"
end

-- Failures of assertions made inside a callback that the engine ran during the test (a Lua function
-- handed to the host runs on a thread of its own): the engine logs the error and carries on, so the
-- runner keeps it to fail the test with.
local callbackFailures

-- Raises `message` as a failure of the assertion's caller.
local function fail(message, note)
    if note ~= nil then message = tostring(note) .. ": " .. message end
    local caller = debug.getinfo(3, "Sl")
    if caller and caller.currentline > 0 then
        -- The whole file name, which the report recognises, not Lua's shortened one.
        local src = caller.source:sub(1, 1) == "@" and caller.source:sub(2) or caller.short_src
        message = src .. ":" .. caller.currentline .. ": " .. message
    end
    local _, main = coroutine.running()
    if not main and callbackFailures then
        callbackFailures[#callbackFailures + 1] = {message = message, traceback = debug.traceback("", 2)}
    end
    error(message, 0)
end

local function hasEq(t)
    local mt = getmetatable(t)
    return mt ~= nil and (type(mt) ~= "table" or mt.__eq ~= nil)
end

-- Where two values first differ ("" for the values themselves), or nil when they are equal. Tables
-- compare by content unless they define ==; everything else with ==, so value types compare by their
-- components.
local function difference(a, b, path, seen)
    if type(a) == "table" and type(b) == "table" and not hasEq(a) and not hasEq(b) then
        if rawequal(a, b) then return nil end
        seen = seen or {}
        if seen[a] == b then return nil end
        seen[a] = b
        for k, x in pairs(a) do
            local d = difference(x, b[k], path .. "[" .. show(k) .. "]", seen)
            if d then return d end
        end
        for k, y in pairs(b) do
            if a[k] == nil then return difference(nil, y, path .. "[" .. show(k) .. "]", seen) end
        end
        return nil
    end
    if a == b then return nil end
    return {path = path, a = a, b = b}
end

local function kind(v)
    return math.type(v) or type(v)
end

function test.equal(actual, expected, note)
    local d = difference(actual, expected, "")
    if not d then return end
    local where = d.path ~= "" and ("at " .. d.path .. ": ") or ""
    local message = where .. "expected " .. show(d.b) .. ", got " .. show(d.a)
    if show(d.a) == show(d.b) then message = message .. " (" .. kind(d.b) .. " and " .. kind(d.a) .. ")" end
    fail(message, note)
end

function test.notEqual(actual, unexpected, note)
    if not difference(actual, unexpected, "") then fail("expected anything but " .. show(unexpected), note) end
end

local function components(v)
    if type(v) == "number" then return {v} end
    local out = {}
    for _, c in ipairs({"x", "y", "z", "w", "r", "g", "b", "a"}) do
        local ok, x = pcall(function() return v[c] end)
        if ok and type(x) == "number" then out[c] = x end
    end
    return next(out) and out or nil
end

-- Numbers, or vectors, colours and quaternions component by component, within `tolerance`.
function test.near(actual, expected, tolerance, note)
    tolerance = tolerance or 1e-5
    local a, e = components(actual), components(expected)
    if not a or not e then fail("expected numbers or vectors, got " .. show(actual) .. " and " .. show(expected), note) end
    for c, x in pairs(e) do
        if a[c] == nil or math.abs(a[c] - x) > tolerance then
            fail("expected " .. show(expected) .. " within " .. tolerance .. ", got " .. show(actual), note)
        end
    end
end

function test.isTrue(value, note)
    if value ~= true then fail("expected true, got " .. show(value), note) end
end

function test.isFalse(value, note)
    if value ~= false then fail("expected false, got " .. show(value), note) end
end

function test.isNil(value, note)
    if value ~= nil then fail("expected nil, got " .. show(value), note) end
end

function test.notNil(value, note)
    if value == nil then fail("expected a value, got nil", note) end
end

-- A string holding `part` (as plain text), or an array holding a value equal to it.
function test.contains(whole, part, note)
    if type(whole) == "string" then
        if type(part) == "string" and whole:find(part, 1, true) then return end
    elseif type(whole) == "table" then
        for _, x in ipairs(whole) do
            if not difference(x, part, "") then return end
        end
    end
    fail("expected " .. show(whole) .. " to contain " .. show(part), note)
end

-- Calls fn(...), which must raise an error (one whose message contains `part`, when given); returns
-- the message.
function test.raises(fn, part, ...)
    local ok, err = pcall(fn, ...)
    if ok then
        fail(part and ("expected an error containing " .. show(part) .. ", got none") or "expected an error, got none")
    end
    local message = type(err) == "string" and err or tostring(err)
    if part and not message:find(part, 1, true) then
        fail("expected an error containing " .. show(part) .. ", got " .. show(message))
    end
    return message
end

function test.fail(message)
    fail(tostring(message or "failed"))
end

local Skip = {}

-- Ends the test as skipped: for a test of something that does not exist yet.
function test.skip(reason)
    error(setmetatable({reason = tostring(reason or "skipped")}, Skip), 0)
end

local cleanups

-- Runs fn when the test ends, passed or failed; the last one given runs first.
function test.cleanup(fn)
    if type(fn) ~= "function" then error("test.cleanup wants a function", 2) end
    if not cleanups then error("test.cleanup is for use inside a test", 2) end
    cleanups[#cleanups + 1] = fn
end

function test.seconds(s)
    if type(s) ~= "number" or s < 0 then error("test.seconds wants a number of seconds, 0 or more", 2) end
    -- The frames that cover `s`: a hair's breadth over a whole number of frames does not add one.
    test.frames(math.ceil(s / test.dt - 1e-4))
end

-- Steps frames until cond() returns a true value, waiting a little between frames for work done
-- outside them (downloads, server answers); fails after `seconds` of game time (default 10).
function test.waitUntil(cond, seconds, what)
    if type(cond) ~= "function" then error("test.waitUntil wants a function", 2) end
    local frames = math.ceil((seconds or 10) / test.dt)
    for _ = 1, frames do
        local v = cond()
        if v then return v end
        host.step()
    end
    local v = cond()
    if v then return v end
    error("waited " .. (seconds or 10) .. " s of game time for " .. (what or "the condition") .. " in vain", 2)
end

-- The lines the log received while fn ran, as "level text" strings.
function test.logLines(fn)
    local mark = host.logMark()
    fn()
    return host.logSince(mark)
end

-- The runner.

local out = host.write
local runnerSource = debug.getinfo(1, "S").source

local function each(list, fn)
    for i = 1, #list do fn(list[i]) end
end

-- A test's failure: the message, the line of the test file it happened on, and the stack below the test.
local function failureOf(file)
    local source = "@" .. file
    return function(e)
        if getmetatable(e) == Skip then return e end
        local message
        if type(e) == "string" then
            message = e
        else
            local ok, text = pcall(tostring, e)
            message = ok and text or ("(an error object of type " .. type(e) .. ")")
        end
        local line
        for level = 2, 200 do
            local info = debug.getinfo(level, "Sl")
            if not info then break end
            if info.source == source and info.currentline > 0 then
                line = info.currentline
                break
            end
        end
        return {message = message, line = line, traceback = debug.traceback("", 2)}
    end
end

-- The traceback lines of the test's own code: the runner's frames and error() itself are left out.
local function trimTraceback(tb)
    local lines = {}
    for l in tb:gmatch("[^\n]+") do
        if l:find("in function 'xpcall'", 1, true) then break end
        local plain = l:gsub("^%s+", "")
        local ours = plain:sub(1, #runnerSource - 1) == runnerSource:sub(2)
        if plain ~= "" and plain ~= "stack traceback:" and not ours and plain ~= "[C]: in function 'error'" then
            lines[#lines + 1] = plain
        end
    end
    return lines
end

local function report(status, file, name, detail)
    host.record(status)
    if status == "pass" then return out("PASS " .. file .. ": " .. name .. "\n") end
    if status == "skip" then return out("SKIP " .. file .. ": " .. name .. ": " .. detail .. "\n") end
    local message = detail.message
    local line = detail.line or tonumber(message:match("^" .. file:gsub("%p", "%%%0") .. ":(%d+): "))
    local where = file .. (line and (":" .. line) or "")
    if message:sub(1, #where + 2) == where .. ": " then message = message:sub(#where + 3) end
    local text = {"FAIL " .. where .. (name and (": " .. name) or "") .. "\n"}
    for l in ((detail.lead or "") .. message .. "\n"):gmatch("([^\n]*)\n") do text[#text + 1] = "    " .. l .. "\n" end
    local tb = detail.traceback and trimTraceback(detail.traceback) or {}
    if #tb > 0 then
        text[#text + 1] = "    stack traceback:\n"
        each(tb, function(l) text[#text + 1] = "        " .. l .. "\n" end)
    end
    local log = detail.log or {}
    if #log > 0 then
        text[#text + 1] = "    log:\n"
        local first = math.max(1, #log - 39)
        if first > 1 then text[#text + 1] = "        (" .. (first - 1) .. " earlier lines left out)\n" end
        for i = first, #log do
            for l in (log[i] .. "\n"):gmatch("([^\n]*)\n") do text[#text + 1] = "        " .. l .. "\n" end
        end
    end
    out(table.concat(text))
end

local function runTest(file, name, fn)
    host.beginTest()
    math.randomseed(test.seed)
    cleanups, callbackFailures = {}, {}
    local onError = failureOf(file)
    local ok, err = xpcall(fn, onError)
    for i = #cleanups, 1, -1 do
        local cok, cerr = xpcall(cleanups[i], onError)
        if not cok and (ok or getmetatable(err) == Skip) then ok, err = false, cerr end
    end
    local misuse = host.misuse()
    if ok and (#callbackFailures > 0 or misuse) then
        ok, err = false, callbackFailures[1] or {message = misuse}
        err.lead = "in a callback: "
    end
    cleanups, callbackFailures = nil, nil
    local log = host.endTest()
    if ok then return report("pass", file, name) end
    if getmetatable(err) == Skip then return report("skip", file, name, err.reason) end
    if host.timedOut() then
        err.lead = "the test ran longer than " .. host.timeLimit .. " s and was stopped: "
    end
    err.log = log
    report("fail", file, name, err)
end

-- Loads a test file in an environment of its own (reading globals through to the real ones) and
-- returns its test_* functions in the order they are written.
local function load_tests(file)
    local text = host.read(file)
    local env = setmetatable({}, {__index = G})
    local chunk, message = load(text, "@" .. file, "t", env)
    if not chunk then return nil, {message = message} end
    local ok, err = xpcall(chunk, failureOf(file))
    if not ok then return nil, getmetatable(err) == Skip and {message = "test.skip outside a test"} or err end
    local tests = {}
    for name, fn in pairs(env) do
        if type(name) == "string" and name:match("^test_") and type(fn) == "function" then
            tests[#tests + 1] = {name = name, fn = fn, line = debug.getinfo(fn, "S").linedefined}
        end
    end
    table.sort(tests, function(a, b)
        if a.line ~= b.line then return a.line < b.line end
        return a.name < b.name
    end)
    return tests
end

local filter = host.filter
for _, file in ipairs(host.files()) do
    if host.stopRequested() then break end
    local tests, err = load_tests(file)
    if not tests then
        err.lead = "the file does not load: "
        report("fail", file, nil, err)
    else
        for _, t in ipairs(tests) do
            if host.stopRequested() then break end
            if filter == "" or file:find(filter, 1, true) or t.name:find(filter, 1, true) then
                runTest(file, t.name, t.fn)
            end
        end
    end
end
