// The process's start time: read from the kernel's texts, held within the tick-grained start, and
// earlier than main in a running test.
#include "app/process_start.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace process_start;

TEST(ProcessStart, ReadsTheStartTimeAfterACommandNameOfAnyShape) {
    // Fields 3 to 21 are numbers up to the start time in field 22.
    const std::string rest = " S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 272187 123 456 789";
    EXPECT_EQ(StatStartTicks("4242 (vok)" + rest), 272187u);
    EXPECT_EQ(StatStartTicks("4242 (a) b (c) d)" + rest), 272187u);
    EXPECT_EQ(StatStartTicks("4242 (vok) S 1 2"), std::nullopt);
    EXPECT_EQ(StatStartTicks("no parentheses"), std::nullopt);
    EXPECT_EQ(StatStartTicks(""), std::nullopt);

    EXPECT_EQ(SchedRunDelay("100185482 145988 16\n"), 145988u);
    EXPECT_EQ(SchedRunDelay(""), std::nullopt);
}

TEST(ProcessStart, TheBusyTimeIsHeldWithinTheTickOfTheKernelsStartTime) {
    struct Case {
        double busy;
        std::optional<double> stat;
        double expected;
    };
    const double tick = 0.01;
    const Case cases[] = {
        {0.0153, 0.02, 0.0153},  // within (stat - tick, stat]: exact
        {0.004, 0.02, 0.01},     // the thread slept (a cold disk): at least stat - tick
        {0.03, 0.02, 0.02},      // never more than the kernel allows
        {0.0153, std::nullopt, 0.0153},
        {0.002, 0.005, 0.002},  // started within the first tick
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(SinceStart(c.busy, c.stat, tick), c.expected) << c.busy;
}

TEST(ProcessStart, TheProcessBeganBeforeMain) {
    ProcessStart s = ProcessStart::Read();
    EXPECT_LE(s.process, s.main);
#if defined(__linux__)
    // A test binary has loaded its libraries and run its initialisers by now.
    EXPECT_LT(s.process, s.main);
#endif
}

}  // namespace
