-- The logging facade from scripts: what lands in the log, and at which level.

function test_log_info_format_fills_numbered_placeholders()
    local lines = test.logLines(function() XDebug.LogInfoFormat("{0}-{1}, {0} again, {2} stays", "a", "2") end)
    test.equal(lines, {"info a-2, a again, {2} stays"})
end

function test_log_info_format_takes_any_values()
    local probe = engine.GameObject("probe")
    local lines = test.logLines(function() XDebug.LogInfoFormat("{0}|{1}|{2}|{3}|{4}", 2, 1.5, true, nil, probe) end)
    test.equal(#lines, 1)
    test.contains(lines[1], "info 2|1.5|true|")
    test.isNil(lines[1]:find("{3}", 1, true), "nil fills its placeholder")
    test.contains(lines[1], "probe", "an object shows its name")
end

function test_each_level_and_the_silent_metric_operations()
    local lines = test.logLines(function()
        XDebug.LogTrace("t")
        XDebug.LogWarning("w")
        XDebug.LogError("e")
        XDebug.LogException("x")
        XDebug.LogDebugException("d")
        XDebug.BegMetric("k")
        XDebug.PeekMetric("s", "k", "u", "b")
        XDebug.EndMetric("k", "u", "b")
        XDebug.LogDataString("k", "v", "u", "b")
    end)
    test.equal(lines, {"info t", "warning w", "error e", "error x", "error d"})
end
