// The command line: what each option leaves for the run, the headless run's own frame limit, and
// the exit codes of --help and of values the options refuse.
#include "app/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::optional<int> Parse(std::vector<std::string> args, AppOptions& o) {
    args.insert(args.begin(), "vok");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return ParseOptions(static_cast<int>(argv.size()), argv.data(), o);
}

TEST(AppOptions, AHeadlessRunStopsByItselfUnlessItTakesAScreenshotOrIsToldWhen) {
    struct Case {
        std::vector<std::string> args;
        std::uint64_t frames;
    };
    const Case cases[] = {
        {{}, 0},
        {{"--headless"}, 600},
        {{"--headless", "--frames", "300"}, 300},
        {{"--headless", "--screenshot", "shot.png"}, 0},  // the shot ends the run
    };
    for (const Case& c : cases) {
        AppOptions o;
        EXPECT_EQ(Parse(c.args, o), std::nullopt);
        EXPECT_EQ(o.frames, c.frames) << ::testing::PrintToString(c.args);
    }

    AppOptions o;
    ASSERT_EQ(
        Parse({"--host", "jvm", "--scripts", "game/lua", "--touch", "--fps", "30", "--quit-on-takeover"}, o),
        std::nullopt);
    EXPECT_EQ(o.host, "jvm");
    EXPECT_EQ(o.scripts, "game/lua");
    EXPECT_TRUE(o.touch);
    EXPECT_DOUBLE_EQ(o.fps, 30);
    EXPECT_TRUE(o.quitOnTakeover);

    AppOptions tests;  // the script tests run headless whatever else is asked
    ASSERT_EQ(Parse({"--test", "tests/lua", "--test-filter", "level"}, tests), std::nullopt);
    EXPECT_TRUE(tests.headless);
    EXPECT_EQ(tests.test, "tests/lua");
    EXPECT_EQ(tests.testFilter, "level");
}

TEST(AppOptions, HelpEndsTheRunWellAndARefusedValueBadly) {
    AppOptions o;
    EXPECT_EQ(Parse({"--help"}, o), 0);
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"--host", "android"},
                                                {"--fps", "0"},
                                                {"--bogus"},
                                                {"--test-filter", "level"}}) {
        AppOptions refused;
        auto code = Parse(bad, refused);
        ASSERT_TRUE(code.has_value()) << ::testing::PrintToString(bad);
        EXPECT_NE(*code, 0) << ::testing::PrintToString(bad);
    }
}

}  // namespace
