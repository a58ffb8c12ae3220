// ScriptErrorLog: how the lifecycle bridge logs the errors of the script calls it makes every frame.
// Each call that fails is still logged and the next frame calls again, but an error raised every
// frame must not fill the log: the first time an error comes it is logged in full, cut to a sane
// number of lines (a stack overflow's traceback runs to thousands), and after that a line at most
// once a second says how often it came again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <list>
#include <string>
#include <string_view>

class ScriptErrorLog {
public:
    static constexpr std::size_t kMaxLines = 40;    // of one error's message and traceback
    static constexpr double kRepeatInterval = 1.0;  // seconds between two lines about the same error
    static constexpr std::size_t kRemembered = 16;  // distinct errors told apart at a time

    // Logs, or counts, the error `e` of the call `where` (the script global), at `now` seconds.
    void Report(std::string_view where, const std::exception_ptr& e, double now);
    // Writes the repeat line of every error that came again and was last written about at least
    // kRepeatInterval ago. Call once a frame.
    void Tick(double now);
    // Writes every repeat line still owed, whenever the last one was (the run ends, say).
    void Flush(double now);

    // `text` with at most `maxLines` lines, the rest replaced by a line saying how many were left out.
    static std::string CutLines(const std::string& text, std::size_t maxLines);

private:
    struct Seen {
        std::string key;  // where and the error's message: what makes two errors the same
        std::string where;
        std::string message;        // its first line, for the repeat lines
        std::uint64_t repeats = 0;  // since the last line about it
        double lastLine = 0;
    };
    void WriteRepeats(Seen& s, double now);

    std::list<Seen> seen_;  // most recent first
};
