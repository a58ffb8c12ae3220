// What a run prints when it ends: enough for a person or a script to see whether the game booted
// to its scripts, and how long that took.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

struct RunSummary {
    std::uint64_t frames = 0;
    std::string host;  // "fake" or "jvm"
    bool tasksComplete = false;
    float loadingBar = 0;
    bool tookOver = false;
    std::optional<double> bootMs;  // process start to the takeover, when it happened
    std::string screenshot;        // the path asked for; empty: none was
    bool screenshotWritten = false;
    std::string signal;        // "SIGINT" or "SIGTERM" when one ended the run
    std::string startupError;  // what the loading screen said was wrong when the run ended; "" if nothing
};

// One "name: value" line each, in a fixed order.
void PrintSummary(std::ostream& out, const RunSummary& summary);
