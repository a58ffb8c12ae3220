// The boot watch on the boot against the dev server: each step of the split once, in an order the
// boot can take them, the takeover at the frame the scripts take over, and a boot that waits for the
// player's retry is not counted as loading (its frames go back to the frame rate).
#include "app/boot_watch.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "shell/boot/launcher.h"
#include "shell/net/net_logic.h"
#include "tests/app/boot/boot_fixture.h"

using boottest::Boot;

TEST(BootWatch, SeesEachStepOnceAndTheTakeoverAtTheEndOfItsFrame) {
    Boot b(R"({"env":"test","gameVoice":"true"})");
    b.scriptFrames = 3;
    BootTimeline timeline;
    const auto origin = BootTimeline::Clock::now();
    BootWatch watch(*b.launcher, nullptr, timeline);
    EXPECT_TRUE(watch.Loading());
    ASSERT_TRUE(b.Run([&] {
        bool seen = watch.AfterFrame();
        EXPECT_EQ(seen, b.TookOver());
        return seen;
    }));
    EXPECT_FALSE(watch.Loading());
    b.Frames(2);
    EXPECT_FALSE(watch.AfterFrame());  // seen once

    std::map<std::string, BootStep> steps;
    for (const BootStep& s : timeline.Since(origin)) {
        EXPECT_TRUE(steps.emplace(s.name, s).second) << s.name << " twice";
        EXPECT_LE(s.fromMs, s.toMs) << s.name;
    }
    ASSERT_EQ(steps.size(), 4u);
    const BootStep& config = steps.at("configuration request");
    const BootStep& message = steps.at("message request");
    const BootStep& scripts = steps.at("scripts download");
    const BootStep& start = steps.at("scripts start");
    // The message request is sent once the configuration is answered.
    EXPECT_DOUBLE_EQ(message.fromMs, config.toMs);
    // The takeover needs all three, and it is the last thing seen.
    const double takeover = std::chrono::duration<double, std::milli>(*watch.takeover() - origin).count();
    EXPECT_DOUBLE_EQ(start.toMs, takeover);
    for (const BootStep* s : {&config, &message, &scripts}) EXPECT_LE(s->toMs, start.toMs) << s->name;
    EXPECT_LT(start.fromMs, start.toMs);
}

TEST(BootWatch, ABootWaitingForTheRetryIsNotLoading) {
    Boot b("{}", "http://127.0.0.1:1/vantigo");  // nothing listens there
    BootTimeline timeline;
    BootWatch watch(*b.launcher, nullptr, timeline);
    b.Frame();
    EXPECT_TRUE(watch.Loading());
    ASSERT_TRUE(b.Run([&] {
        watch.AfterFrame();
        return Launcher::NetLogic && Launcher::NetLogic->Held();
    }));
    EXPECT_FALSE(watch.Loading());
    Launcher::NetLogic->Retry();  // the player presses the retry button: the boot works again
    EXPECT_TRUE(watch.Loading());
}
