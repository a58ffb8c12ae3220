// The console's view of the log: new lines only, clearing, the ring's limit, and filtering.
#include <gtest/gtest.h>

#include "engine/console/log_view.h"

namespace engine {
namespace {

TEST(LogViewTest, RefreshTakesOnlyNewLinesAndClearHidesTheSeenOnes) {
    LogView view;
    view.Refresh();
    view.Clear();
    log::Info("first line");
    log::Warning("second line");
    EXPECT_TRUE(view.Refresh());
    ASSERT_EQ(view.lines().size(), 2u);
    EXPECT_EQ(view.lines()[0].text, "first line");
    EXPECT_EQ(view.lines()[1].level, log::Level::Warning);
    EXPECT_FALSE(view.Refresh());  // nothing new: nothing copied
    EXPECT_EQ(view.lines().size(), 2u);

    view.Clear();
    log::Error("third line");
    view.Refresh();
    ASSERT_EQ(view.lines().size(), 1u);
    EXPECT_EQ(view.lines()[0].text, "third line");
}

// The view holds bytes, as the ring does: a flood of long lines keeps only the newest that fit, short
// lines are many more.
TEST(LogViewTest, KeepsTheNewestLinesThatFitItsBytes) {
    LogView view;
    view.Refresh();
    view.Clear();
    for (int i = 0; i < 2100; ++i) log::Info("flood " + std::to_string(i));
    view.Refresh();
    ASSERT_EQ(view.lines().size(), 2100u);
    EXPECT_EQ(view.lines().front().text, "flood 0");

    const std::string huge(200000, 'h');
    for (int i = 0; i < 1000; ++i) {
        log::Info("long " + std::to_string(i) + huge);
        if (i % 100 == 0) view.Refresh();  // refreshed now and then, as frames do
    }
    view.Refresh();
    EXPECT_LE(view.bytes(), LogView::kMaxBytes);
    EXPECT_LT(view.lines().size(), 1000u);
    EXPECT_EQ(view.lines().back().text.substr(0, 9), "long 999h");
    // What it holds is the newest run, in order.
    std::size_t n = view.lines().size();
    EXPECT_EQ(view.lines()[n - 2].text.substr(0, 9), "long 998h");
}

TEST(LogViewTest, FiltersByLevelAndTextIgnoringCase) {
    LogView view;
    view.Refresh();
    view.Clear();
    log::Info("Loading scene Main");
    log::Warning("slow frame");
    log::Error("HTTP request failed: /game/config");
    view.Refresh();
    struct Case {
        LogFilter filter;
        std::vector<std::size_t> visible;
    } cases[] = {
        {{}, {0, 1, 2}},
        {{true, false, true, ""}, {0, 2}},
        {{false, false, false, ""}, {}},
        {{true, true, true, "GAME/config"}, {2}},
        {{true, true, true, "scene"}, {0}},
        {{true, true, false, "request"}, {}},  // the text matches only a hidden level
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter.text);
        EXPECT_EQ(view.Visible(c.filter), c.visible);
    }
    EXPECT_EQ(view.Count(log::Level::Error), 1u);
}

}  // namespace
}  // namespace engine
