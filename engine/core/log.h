// The engine log: three levels, written to standard error, a file in the data folder, an in-memory
// ring (shown by the log console) and capture sinks that tests read. spdlog stays behind this header.
#pragma once

#include <cstddef>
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

// Writes one line. Safe from any thread.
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

// Adds a file sink (appending). Replaces an earlier file sink.
void SetFile(const std::filesystem::path& path);
// Standard error output on or off (on by default; tests may quiet it with VOK_LOG_QUIET=1).
void SetStderr(bool on);

// The most recent lines (oldest first), at most `max`. The ring keeps 2000 lines.
std::vector<Line> Recent(std::size_t max = 2000);
// Monotonic count of lines ever written to the ring; lets a viewer notice new lines cheaply.
std::size_t RingSerial();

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
