// LogView: the log console's copy of the engine log's recent lines, refreshed cheaply each frame and
// filtered by level and text. Kept apart from the drawing so it can be tested without a window. It holds
// as many bytes as the log's ring, counted the same way, so a flood of long lines never grows it. A
// line of several lines (a script error with its traceback) stays one entry; its tabs show as spaces.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "engine/core/log.h"

namespace engine {

struct LogFilter {
    bool info = true;
    bool warning = true;
    bool error = true;
    std::string text;  // case-insensitive substring; empty matches every line

    bool Matches(const log::Line& line) const;
};

class LogView {
public:
    static constexpr std::size_t kMaxBytes = log::kRingBytes;

    // Takes the lines written since the last refresh (all recent lines the first time). Returns
    // whether anything new arrived.
    bool Refresh();
    // Hides every line seen so far; later lines still show.
    void Clear() {
        lines_.clear();
        bytes_ = 0;
    }

    const std::deque<log::Line>& lines() const { return lines_; }
    // Indices into lines(), oldest first.
    std::vector<std::size_t> Visible(const LogFilter& filter) const;
    std::size_t Count(log::Level level) const;
    // What the view holds, counted as log::LineCost counts.
    std::size_t bytes() const { return bytes_; }

private:
    std::deque<log::Line> lines_;
    std::size_t bytes_ = 0;
    std::size_t serial_ = 0;
    bool started_ = false;
};

}  // namespace engine
