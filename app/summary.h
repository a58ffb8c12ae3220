// What a run prints when it ends: enough for a person or a script to see whether the game booted
// to its scripts, how long that took, and what its last frame cost in draw calls.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

// One step of the boot, in milliseconds from the process's start.
struct BootStep {
    std::string name;
    double fromMs = 0;
    double toMs = 0;
};

struct RunSummary {
    std::uint64_t frames = 0;
    std::string host;  // "fake" or "jvm"
    bool tasksComplete = false;
    float loadingBar = 0;
    bool tookOver = false;
    std::optional<double> bootMs;     // process start to the takeover, when it happened
    std::vector<BootStep> bootSplit;  // where the boot's time went, in the order the steps began
    std::string screenshot;           // the path asked for; empty: none was
    bool screenshotWritten = false;
    int drawCalls = 0;         // of the last frame
    int uiDrawCalls = 0;       // of those, the user interface's
    std::string signal;        // "SIGINT" or "SIGTERM" when one ended the run
    std::string startupError;  // what the loading screen said was wrong when the run ended; "" if nothing
    std::string digest;        // of the state the run ended in (recorded and replayed runs)
    std::string recording;     // the file a recorded run was written to
    std::string replay;        // how a replay ended, compared with its recording
    bool replayMatches = false;
};

// One "name: value" line each, in a fixed order; the boot's split follows its time, indented.
void PrintSummary(std::ostream& out, const RunSummary& summary);
