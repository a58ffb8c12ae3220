// The real-clock loop: frames wait for the frame period unless the run asks for unpaced frames, and
// pacing picks up again once it no longer does.
#include "app/main_loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "engine/core/engine.h"

namespace {

using Clock = std::chrono::steady_clock;

// The wall-clock gaps between the ends of consecutive frames, in seconds.
std::vector<double> Gaps(const std::vector<Clock::time_point>& ends) {
    std::vector<double> gaps;
    for (std::size_t i = 1; i < ends.size(); ++i)
        gaps.push_back(std::chrono::duration<double>(ends[i] - ends[i - 1]).count());
    return gaps;
}

TEST(MainLoop, UnpacedFramesFollowEachOtherAndPacingResumesAfterThem) {
    engine::Engine e;
    std::vector<Clock::time_point> ends;
    LoopOptions o;
    o.frames = 6;
    o.targetFps = 10;  // a period of 100 ms: an empty frame takes a tiny part of it
    o.stopWhen = [&] {
        ends.push_back(Clock::now());
        return false;
    };
    o.unpacedWhile = [&] { return ends.size() < 4; };  // frames 1 to 3 are followed at once
    EXPECT_EQ(RunMainLoop(e, o), 6u);

    std::vector<double> gaps = Gaps(ends);
    ASSERT_EQ(gaps.size(), 5u);
    // After an unpaced frame nothing waits: far below the period, however busy the machine.
    EXPECT_LT(gaps[0] + gaps[1] + gaps[2], 0.09);
    // Once paced, each frame starts a whole period after the one before.
    EXPECT_GE(gaps[3], 0.099);
    EXPECT_GE(gaps[4], 0.099);
}

}  // namespace
