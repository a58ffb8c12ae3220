// The engine log: three levels, written to standard error, a file in the data folder, an in-memory
// ring (shown by the log console) and capture sinks that tests read. spdlog stays behind this header.
// Every sink is bounded: a line longer than kMaxLineBytes keeps its head and says how much was left
// out, the ring holds at most kRingBytes, and the file rotates. Logging a huge text every frame costs
// the same memory as logging a short one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine::log {

enum class Level { Info, Warning, Error };

const char* LevelName(Level level);

struct Line {
    Level level;
    std::string text;
};

// The longest line any sink receives: a longer one is cut to its head (at a character boundary) followed
// by "… (N more bytes)".
inline constexpr std::size_t kMaxLineBytes = 16 * 1024;
// What the ring may hold, counting each line's text and bookkeeping; the oldest lines go first.
inline constexpr std::size_t kRingBytes = 4 * 1024 * 1024;
// The file sink starts a new file past this size and keeps two older ones (name.1.ext, name.2.ext).
// Rotating keeps a run that logs without end from filling the disk.
inline constexpr std::size_t kFileBytes = 16 * 1024 * 1024;

// `text` when it has at most `maxBytes` bytes, else its head (cut between characters) and "… (N more
// bytes)", the whole no longer than `maxBytes` (at least 64). For logging what may be long (a server's
// answer) by its head.
std::string Head(std::string_view text, std::size_t maxBytes);
// The text a sink receives for `text`: Head(text, kMaxLineBytes).
inline std::string CapLine(std::string_view text) {
    return Head(text, kMaxLineBytes);
}
// What one line costs the ring (and any copy of it that counts the same way).
inline std::size_t LineCost(const std::string& text) {
    return text.size() + 64;
}

// Lines below `level` go nowhere, not even to listeners (Info by default: everything is written).
// A release build may keep information lines out of its log this way; the check is one relaxed load.
void SetMinLevel(Level level);
// Whether a line of `level` would be written: callers that build a costly text can ask first.
bool Enabled(Level level);

// Writes one line, unless its level is below the minimum. Safe from any thread.
void Write(Level level, std::string_view text);
inline void Info(std::string_view text) {
    Write(Level::Info, text);
}
inline void Warning(std::string_view text) {
    Write(Level::Warning, text);
}
inline void Error(std::string_view text) {
    Write(Level::Error, text);
}

// Adds a file sink (appending, rotating past `maxBytes`). Replaces an earlier file sink. When the file
// cannot be opened the log goes on without one: a warning says why and the result is false.
bool SetFile(const std::filesystem::path& path, std::size_t maxBytes = kFileBytes);
// Writes out what the sinks hold buffered (lines below warning level wait in the file's buffer).
void Flush();
// Standard error output on or off (on by default; tests may quiet it with VOK_LOG_QUIET=1).
void SetStderr(bool on);

// The most recent lines (oldest first), at most `max`, as many as the ring holds.
std::vector<Line> Recent(std::size_t max = SIZE_MAX);
// Monotonic count of lines ever written to the ring; lets a viewer notice new lines cheaply.
std::size_t RingSerial();
// What the ring holds now, counted as LineCost counts.
std::size_t RingBytes();

// A listener called for every line, on the writing thread. Returns an id for RemoveListener.
int AddListener(std::function<void(const Line&)> fn);
void RemoveListener(int id);

// Collects every line written while it lives. Tests use it to check log output.
class Capture {
public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    std::vector<Line> Lines() const;
    std::vector<std::string> Texts() const;
    // True when some line contains `fragment` (at `level` when given).
    bool Contains(std::string_view fragment) const;
    bool Contains(Level level, std::string_view fragment) const;
    std::size_t Count(std::string_view fragment) const;
    void Clear();

private:
    struct State;
    std::shared_ptr<State> state_;
    int id_;
};

}  // namespace engine::log
