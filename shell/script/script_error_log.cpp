/*
 * Keeps recurring script errors from flooding the log. Report identifies an error by its call and
 * message, logs a new one in full and counts a known one; Tick and Flush later write out the
 * counts. The list is ordered by latest occurrence, so the entry dropped when it is full is the
 * one not seen for longest.
 */
#include "shell/script/script_error_log.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/lua/error.h"

namespace {

std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

}  // namespace

std::string ScriptErrorLog::CutLines(const std::string& text, std::size_t maxLines) {
    std::size_t at = 0;
    // With "a\nb\nc\nd" and a limit of 2, the cut falls after "b\n" and the last line reports 2
    // more lines.
    for (std::size_t line = 0; line < maxLines; ++line) {
        at = text.find('\n', at);
        if (at == std::string::npos) return text;
        ++at;
    }
    if (at >= text.size()) return text;
    // A final line without a newline counts as a line too.
    const auto rest = static_cast<std::size_t>(
                          std::count(text.begin() + static_cast<std::ptrdiff_t>(at), text.end(), '\n')) +
                      (text.back() == '\n' ? 0 : 1);
    return text.substr(0, at) + "\t\u2026 (" + std::to_string(rest) + " more lines)";
}

void ScriptErrorLog::Report(std::string_view where, const std::exception_ptr& e, double now) {
    std::string full;
    std::string message;
    try {
        std::rethrow_exception(e);
    } catch (const engine::lua::Error& err) {
        full = err.what();
        message = err.message();
    } catch (...) {
        full = engine::DescribeException(e);
        message = full;
    }
    // The same message from gameUpdate and gameLateUpdate makes two separate errors.
    std::string key = std::string(where) + '\n' + message;
    for (auto it = seen_.begin(); it != seen_.end(); ++it) {
        if (it->key != key) continue;
        // Splicing moves the node without invalidating the iterator used below.
        seen_.splice(seen_.begin(), seen_, it);
        ++it->repeats;
        // An error logged at 0 s that returns at 0.3, 0.6 and 1.0 s gets one line, "3 more times",
        // at 1.0 s.
        if (now - it->lastLine >= kRepeatInterval) WriteRepeats(*it, now);
        return;
    }
    engine::log::Error(std::string(where) + ": " + CutLines(full, kMaxLines));
    seen_.push_front({std::move(key), std::string(where), FirstLine(message), 0, now});
    if (seen_.size() > kRemembered) {
        WriteRepeats(seen_.back(), now);  // what it still owes, before it is forgotten
        // If a forgotten error comes back, it is logged in full as new.
        seen_.pop_back();
    }
}

void ScriptErrorLog::Tick(double now) {
    for (Seen& s : seen_)
        if (s.repeats > 0 && now - s.lastLine >= kRepeatInterval) WriteRepeats(s, now);
}

void ScriptErrorLog::Flush(double now) {
    for (Seen& s : seen_) WriteRepeats(s, now);
}

void ScriptErrorLog::WriteRepeats(Seen& s, double now) {
    if (s.repeats == 0) return;
    char span[32];
    std::snprintf(span, sizeof span, "%.1f", now - s.lastLine);
    engine::log::Error(s.where + ": the same error " + std::to_string(s.repeats) +
                       (s.repeats == 1 ? " more time" : " more times") + " in the last " + span +
                       " s: " + s.message);
    s.repeats = 0;
    s.lastLine = now;
}
