-- Sound effects requested by scripts, and the arguments the player refuses.

function test_play_effect_takes_the_clip_key_alone()
    local player = AudioPlayer.Instance
    test.cleanup(function() player:StopAllEffect() end)
    local first = player:PlayEffect("sound/click")
    test.equal(math.type(first), "integer")
    test.isTrue(first > 0, "an effect number")
    test.equal(player:PlayEffect("sound/coin", true), first + 1, "numbers count up")
end

function test_play_effect_refuses_what_is_not_a_clip_key()
    local player = AudioPlayer.Instance
    for _, args in ipairs({{7}, {}, {"sound/click", "yes"}, {"sound/click", 1}}) do
        test.raises(function() player:PlayEffect(table.unpack(args)) end,
            "invalid arguments to AudioPlayer.PlayEffect!")
    end
end
