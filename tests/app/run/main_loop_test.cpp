// The real-clock loop: frames wait for the frame period unless the run asks for unpaced frames, and
// pacing picks up again once it no longer does.
#include "app/main_loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/engine.h"

namespace {

using Clock = std::chrono::steady_clock;

// The loop's waits are watched instead of timed: a busy machine can stretch any wall-clock gap, but
// not change whether the loop waits, nor until when.
TEST(MainLoop, UnpacedFramesFollowEachOtherAndPacingResumesAfterThem) {
    engine::Engine e;
    const auto period = std::chrono::milliseconds(100);
    std::vector<Clock::time_point> ends;                           // when each frame's step ended
    std::vector<std::pair<std::size_t, Clock::time_point>> waits;  // after which frame, until when
    LoopOptions o;
    o.frames = 6;
    o.targetFps = 10;
    o.stopWhen = [&] {
        ends.push_back(Clock::now());
        return false;
    };
    o.unpacedWhile = [&] { return ends.size() < 4; };  // frames 1 to 3 are followed at once
    o.sleepUntil = [&](Clock::time_point until) {
        waits.emplace_back(ends.size(), until);
        std::this_thread::sleep_until(until);
    };
    EXPECT_EQ(RunMainLoop(e, o), 6u);

    // No wait after the unpaced frames; one after each paced frame, each a whole period after the wait
    // before it (the first a period after the last unpaced frame).
    ASSERT_EQ(ends.size(), 6u);
    ASSERT_EQ(waits.size(), 3u);
    for (std::size_t i = 0; i < waits.size(); ++i) EXPECT_EQ(waits[i].first, 4 + i);
    EXPECT_GE(waits[0].second - ends[2], period);
    for (std::size_t i = 1; i < waits.size(); ++i)
        EXPECT_EQ(waits[i].second - waits[i - 1].second, std::chrono::duration_cast<Clock::duration>(period));
}

}  // namespace
