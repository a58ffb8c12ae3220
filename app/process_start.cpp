/*
 * Estimates how long before main the process began and sets that back from main's clock reading.
 * One figure is fine-grained, the thread's processor time plus its wait for a processor, but
 * misses sleep; the other, the start tick in /proc/self/stat, includes sleep but is coarse.
 * SinceStart holds the first within the range of the second.
 */
#include "app/process_start.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>

#if defined(__linux__)
#include <time.h>
#include <unistd.h>
#endif

namespace process_start {

namespace {

std::optional<unsigned long long> Number(std::string_view text) {
    unsigned long long n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // Parsing stops at the first non-digit, so a trailing newline does no harm; empty text and
    // overflow give nullopt.
    if (ec != std::errc() || end == text.data()) return std::nullopt;
    return n;
}

// The `index`th (from 0) field of `text`, fields parted by single spaces.
std::string_view Field(std::string_view text, int index) {
    for (; index > 0; --index) {
        auto space = text.find(' ');
        // Too few fields yield an empty view, which Number turns into nullopt.
        if (space == std::string_view::npos) return {};
        text.remove_prefix(space + 1);
    }
    return text.substr(0, text.find(' '));
}

}  // namespace

std::optional<unsigned long long> StatStartTicks(std::string_view stat) {
    // The start time is field 22; the fields after the command name begin with field 3, the state.
    auto close = stat.rfind(')');
    // The last parenthesis ends the name; the length test keeps substr from throwing on text cut
    // off there.
    if (close == std::string_view::npos || close + 2 > stat.size()) return std::nullopt;
    // Index 0 is field 3, so field 22 is index 19.
    return Number(Field(stat.substr(close + 2), 22 - 3));
}

std::optional<unsigned long long> SchedRunDelay(std::string_view schedstat) {
    return Number(Field(schedstat, 1));
}

double SinceStart(double busy, std::optional<double> statElapsed, double tick) {
    if (!statElapsed) return std::max(busy, 0.0);
    // With busy 0.013, statElapsed 0.05 and tick 0.01 the result is 0.04. Flooring both bounds at
    // 0 keeps them in order, as clamp requires.
    return std::clamp(busy, std::max(*statElapsed - tick, 0.0), std::max(*statElapsed, 0.0));
}

}  // namespace process_start

namespace {

#if defined(__linux__)
std::string ReadSmallFile(const char* path) {
    std::string text;
    if (std::FILE* f = std::fopen(path, "rb")) {
        char buf[1024];
        std::size_t n = std::fread(buf, 1, sizeof buf, f);
        text.assign(buf, n);
        std::fclose(f);
    }
    return text;
}

double Seconds(const timespec& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
#endif

}  // namespace

ProcessStart ProcessStart::Read() {
    // Taken before the /proc reads, so their cost does not shift main's time.
    const auto main = std::chrono::steady_clock::now();
    ProcessStart s{main, main};
#if defined(__linux__)
    timespec cpu{}, boot{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu) != 0 || clock_gettime(CLOCK_BOOTTIME, &boot) != 0)
        return s;
    double busy = Seconds(cpu);
    if (auto delay = process_start::SchedRunDelay(ReadSmallFile("/proc/thread-self/schedstat")))
        busy += static_cast<double>(*delay) * 1e-9;
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    const double tick = ticksPerSecond > 0 ? 1.0 / static_cast<double>(ticksPerSecond) : 0.01;
    std::optional<double> statElapsed;
    // With 100 ticks a second, start tick 500 and a boot clock of 5.03 s give 0.03 s.
    if (auto ticks = process_start::StatStartTicks(ReadSmallFile("/proc/self/stat")))
        statElapsed = Seconds(boot) - static_cast<double>(*ticks) * tick;
    const double since = process_start::SinceStart(busy, statElapsed, tick);
    s.process = main - std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(since));
#endif
    return s;
}
