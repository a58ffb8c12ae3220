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

TEST(LogViewTest, KeepsTheNewestLinesWhenMoreArriveThanItHolds) {
    LogView view;
    view.Refresh();
    for (int i = 0; i < 2100; ++i) log::Info("flood " + std::to_string(i));
    view.Refresh();
    ASSERT_EQ(view.lines().size(), LogView::kMaxLines);
    EXPECT_EQ(view.lines().back().text, "flood 2099");
    EXPECT_EQ(view.lines().front().text, "flood 100");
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
