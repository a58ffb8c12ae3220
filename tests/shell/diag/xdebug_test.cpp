/*
 * Checks the logging facade by capturing what the engine log receives: each operation has to pass
 * its text on unchanged and at a fixed level, and the formatter has to fill numbered placeholders.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "shell/diag/xdebug.h"

using engine::log::Level;

TEST(XDebugFacade, EachOperationWritesItsTextAtItsLevel) {
    struct Case {
        void (*op)(std::string_view);
        Level level;
    };
    const Case cases[] = {
        {XDebug::LogTrace, Level::Info},          {XDebug::LogInfo, Level::Info},
        {XDebug::LogWarning, Level::Warning},     {XDebug::LogError, Level::Error},
        {XDebug::LogDebugException, Level::Error}, {XDebug::LogException, Level::Error},
    };
    for (const Case& c : cases) {
        engine::log::Capture cap;
        c.op("[net]:plain text, unchanged");
        auto lines = cap.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, c.level);
        EXPECT_EQ(lines[0].text, "[net]:plain text, unchanged");
    }
}

TEST(XDebugFacade, FormatAndMetrics) {
    engine::log::Capture cap;
    XDebug::LogInfoFormat("{0}-{1}", {"a", "2"});
    XDebug::BegMetric("k");
    XDebug::PeekMetric("s", "k", "u", "b");
    XDebug::EndMetric("k", "u", "b");
    XDebug::LogDataString("k", "v", "u", "b");
    auto lines = cap.Lines();
    // The formatted line is the sole one captured, so the four metric and data calls above write
    // nothing to the log.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "a-2");
    EXPECT_EQ(lines[0].level, Level::Info);

    // The number picks the argument, so the order is free and one argument may be used twice.
    EXPECT_EQ(XDebug::Format("{1}{0}{1}", {"x", "y"}), "yxy");
    EXPECT_EQ(XDebug::Format("{2} {} {a} {", {"x"}), "{2} {} {a} {");  // unmatched placeholders stay
    EXPECT_EQ(XDebug::CHANNEL_PAYMENT, "[pay]:");
}
