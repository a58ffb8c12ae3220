/*
 * Sends each line through one process-wide Hub to the spdlog sinks, the ring and the listeners.
 * Write drops lines below the minimum level, shortens long ones, logs and stores them under the
 * Hub's mutex, then calls the listeners once the mutex is free. Capture registers a listener that
 * gathers lines into shared state. Functions that touch the Hub take its mutex, which is not
 * recursive, so none may log while holding it.
 */
#include "engine/core/log.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>

namespace engine::log {
namespace {

spdlog::level::level_enum ToSpd(Level l) {
    switch (l) {
        case Level::Info:
            return spdlog::level::info;
        case Level::Warning:
            return spdlog::level::warn;
        case Level::Error:
            return spdlog::level::err;
    }
    return spdlog::level::info;
}

struct Hub {
    std::mutex mu;
    std::deque<Line> ring;
    // Equals the sum of LineCost over the ring, so each push and pop must adjust it.
    std::size_t ringBytes = 0;
    std::size_t serial = 0;
    std::map<int, std::function<void(const Line&)>> listeners;
    int nextId = 1;
    std::shared_ptr<spdlog::logger> logger;
    std::shared_ptr<spdlog::sinks::sink> stderrSink;
    std::shared_ptr<spdlog::sinks::sink> fileSink;

    Hub() {
        stderrSink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
        logger = std::make_shared<spdlog::logger>("vok", stderrSink);
        logger->set_pattern("%H:%M:%S.%e %^%-5l%$ %v");
        logger->set_level(spdlog::level::info);
        logger->flush_on(spdlog::level::warn);
        const char* quiet = std::getenv("VOK_LOG_QUIET");
        // A value starting with 0 leaves the output on; stderrSink is kept either way, so
        // SetStderr(true) can put it back.
        if (quiet && *quiet && *quiet != '0') logger->sinks().clear();
    }
};

Hub& TheHub() {
    static Hub hub;  // the one engine log; created on first use, lives for the process
    return hub;
}

// Outside the Hub so that a dropped line needs neither the mutex nor the Hub's creation.
std::atomic<Level> gMinLevel{Level::Info};

}  // namespace

std::string Head(std::string_view text, std::size_t maxBytes) {
    // The floor of 64 also keeps the subtraction of 40 below from wrapping around.
    maxBytes = std::max<std::size_t>(maxBytes, 64);
    if (text.size() <= maxBytes) return std::string(text);
    // Room for the tail, so that the whole line stays within the limit.
    std::size_t head = maxBytes - 40;
    // Back to the start of a UTF-8 sequence: a character is never split.
    while (head > 0 && (static_cast<unsigned char>(text[head]) & 0xC0) == 0x80) --head;
    std::string out(text.substr(0, head));
    // The tail takes at most 37 bytes, even with a 20-digit count. For 250 ASCII bytes and a limit
    // of 100, the head is 60 bytes and the tail of 20 says 190, which makes 80 in all.
    out += "\u2026 (" + std::to_string(text.size() - head) + " more bytes)";
    return out;
}

const char* LevelName(Level level) {
    switch (level) {
        case Level::Info:
            return "info";
        case Level::Warning:
            return "warning";
        case Level::Error:
            return "error";
    }
    return "info";
}

void SetMinLevel(Level level) {
    gMinLevel.store(level, std::memory_order_relaxed);
}

bool Enabled(Level level) {
    return level >= gMinLevel.load(std::memory_order_relaxed);
}

void Write(Level level, std::string_view text) {
    if (!Enabled(level)) return;
    Hub& h = TheHub();
    std::vector<std::function<void(const Line&)>> listeners;
    Line line{level, CapLine(text)};
    {
        std::lock_guard lock(h.mu);
        h.logger->log(ToSpd(level), "{}", line.text);
        h.ring.push_back(line);
        h.ringBytes += LineCost(line.text);
        // The newest line stays whatever its cost. A line of the full 16384 bytes costs 16448, so
        // 255 of those fit.
        while (h.ringBytes > kRingBytes && h.ring.size() > 1) {
            h.ringBytes -= LineCost(h.ring.front().text);
            h.ring.pop_front();
        }
        ++h.serial;
        listeners.reserve(h.listeners.size());
        // Copied so that the calls happen without the mutex: a listener may then log, or add and
        // remove listeners, without a deadlock. One removed meanwhile by another thread can still
        // get this line.
        for (auto& [id, fn] : h.listeners) listeners.push_back(fn);
    }
    for (auto& fn : listeners) fn(line);
}

bool SetFile(const std::filesystem::path& path, std::size_t maxBytes) {
    Hub& h = TheHub();
    // The message is carried out of the locked block because Warning goes through Write, which
    // takes the same mutex.
    std::string failure;
    {
        std::lock_guard lock(h.mu);
        auto& sinks = h.logger->sinks();
        // The old file is let go before the new one opens, so a failed call ends with no file sink
        // at all.
        if (h.fileSink) sinks.erase(std::remove(sinks.begin(), sinks.end(), h.fileSink), sinks.end());
        h.fileSink.reset();
        std::error_code ec;
        if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
        try {
            h.fileSink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(path.string(), maxBytes, 2);
            h.fileSink->set_pattern("%Y-%m-%d %H:%M:%S.%e %-5l %v");
            sinks.push_back(h.fileSink);
        } catch (const std::exception& e) {
            failure = e.what();
        }
    }
    if (failure.empty()) return true;
    Warning("log: cannot open the log file " + path.string() + " (" + failure +
            "); logging goes on without it");
    return false;
}

void Flush() {
    Hub& h = TheHub();
    std::lock_guard lock(h.mu);
    h.logger->flush();
}

void SetStderr(bool on) {
    Hub& h = TheHub();
    std::lock_guard lock(h.mu);
    auto& sinks = h.logger->sinks();
    auto it = std::find(sinks.begin(), sinks.end(), h.stderrSink);
    if (on && it == sinks.end()) sinks.insert(sinks.begin(), h.stderrSink);
    if (!on && it != sinks.end()) sinks.erase(it);
}

std::vector<Line> Recent(std::size_t max) {
    Hub& h = TheHub();
    std::lock_guard lock(h.mu);
    std::size_t n = std::min(max, h.ring.size());
    return std::vector<Line>(h.ring.end() - static_cast<std::ptrdiff_t>(n), h.ring.end());
}

std::size_t RingBytes() {
    Hub& h = TheHub();
    std::lock_guard lock(h.mu);
    return h.ringBytes;
}

std::size_t RingSerial() {
    Hub& h = TheHub();
    std::lock_guard lock(h.mu);
    return h.serial;
}

int AddListener(std::function<void(const Line&)> fn) {
    Hub& h = TheHub();
    std::lock_guard lock(h.mu);
    // Ids only grow and the map is ordered by id, so listeners run in the order they were added.
    int id = h.nextId++;
    h.listeners.emplace(id, std::move(fn));
    return id;
}

void RemoveListener(int id) {
    Hub& h = TheHub();
    std::lock_guard lock(h.mu);
    h.listeners.erase(id);
}

struct Capture::State {
    mutable std::mutex mu;
    std::vector<Line> lines;
};

Capture::Capture() : state_(std::make_shared<State>()) {
    // Write may call its copy of this listener after the Capture is gone; the weak pointer then
    // fails to lock and the line is dropped.
    std::weak_ptr<State> weak = state_;
    id_ = AddListener([weak](const Line& l) {
        if (auto s = weak.lock()) {
            std::lock_guard lock(s->mu);
            s->lines.push_back(l);
        }
    });
}

Capture::~Capture() {
    RemoveListener(id_);
}

std::vector<Line> Capture::Lines() const {
    // The copy lets Texts, Contains and Count search without holding the mutex.
    std::lock_guard lock(state_->mu);
    return state_->lines;
}

std::vector<std::string> Capture::Texts() const {
    std::vector<std::string> out;
    for (auto& l : Lines()) out.push_back(l.text);
    return out;
}

bool Capture::Contains(std::string_view fragment) const {
    return Count(fragment) > 0;
}

bool Capture::Contains(Level level, std::string_view fragment) const {
    for (auto& l : Lines())
        if (l.level == level && l.text.find(fragment) != std::string::npos) return true;
    return false;
}

std::size_t Capture::Count(std::string_view fragment) const {
    // Counts lines, not occurrences: a line with the fragment twice adds one.
    std::size_t n = 0;
    for (auto& l : Lines())
        if (l.text.find(fragment) != std::string::npos) ++n;
    return n;
}

void Capture::Clear() {
    std::lock_guard lock(state_->mu);
    state_->lines.clear();
}

}  // namespace engine::log
