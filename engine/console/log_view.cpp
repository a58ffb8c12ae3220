/*
 * Mirrors the log's recent lines in a local deque and selects among them by level and text.
 * Refresh compares the log's serial with the one it last took, fetches the difference and drops
 * the oldest lines beyond the byte limit. Visible and Count then work on that copy alone.
 */
#include "engine/console/log_view.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace engine {
namespace {
bool ContainsNoCase(const std::string& hay, const std::string& needle) {
    if (needle.empty()) return true;
    auto it = std::search(hay.begin(), hay.end(), needle.begin(), needle.end(), [](char a, char b) {
        // The casts matter because std::tolower is undefined for negative values, which a plain
        // char may hold for non-ASCII bytes.
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
    return it != hay.end();
}

// The console's font has no tab, and Lua's tracebacks indent every line with one.
void ExpandTabs(std::string& text) {
    if (text.find('\t') == std::string::npos) return;
    std::string out;
    out.reserve(text.size() + 16);
    for (char c : text) {
        if (c == '\t')
            out += "    ";
        else
            out += c;
    }
    text = std::move(out);
}
}  // namespace

bool LogFilter::Matches(const log::Line& line) const {
    // A level other than Info or Warning goes by the error switch.
    const bool levelOn = line.level == log::Level::Info      ? info
                         : line.level == log::Level::Warning ? warning
                                                             : error;
    return levelOn && ContainsNoCase(line.text, text);
}

bool LogView::Refresh() {
    // Another thread may log between reading the count and the lines; read again until both agree,
    // so no line is shown twice or skipped.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const std::size_t serial = log::RingSerial();
        if (started_ && serial == serial_) return false;
        // With serial_ at 40 and the log at 43, this asks for the latest 3 lines.
        auto recent = started_ ? log::Recent(serial - serial_) : log::Recent();
        if (log::RingSerial() != serial && attempt < 3) continue;
        started_ = true;
        serial_ = serial;
        for (auto& l : recent) {
            ExpandTabs(l.text);
            // Counted after the tabs are expanded, so the same cost is subtracted when the line is
            // dropped.
            bytes_ += log::LineCost(l.text);
            lines_.push_back(std::move(l));
        }
        // The newest line stays even when it alone exceeds the limit.
        while (bytes_ > kMaxBytes && lines_.size() > 1) {
            bytes_ -= log::LineCost(lines_.front().text);
            lines_.pop_front();
        }
        // The lines were moved from, but the container keeps its elements, so empty() still tells
        // whether any arrived.
        return !recent.empty();
    }
    return false;
}

std::vector<std::size_t> LogView::Visible(const LogFilter& filter) const {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (filter.Matches(lines_[i])) out.push_back(i);
    return out;
}

std::size_t LogView::Count(log::Level level) const {
    return static_cast<std::size_t>(std::count_if(lines_.begin(), lines_.end(),
                                                  [level](const log::Line& l) { return l.level == level; }));
}

}  // namespace engine
