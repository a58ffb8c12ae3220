// When the process began, so that the boot figures count what a player waits through from the launch
// (loading the libraries, their initialisers) and not only what follows main.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

struct ProcessStart {
    std::chrono::steady_clock::time_point process;  // the process's start
    std::chrono::steady_clock::time_point main;     // when main began

    // Read at the first line of main, before the thread does anything else. Where the system says
    // nothing of the process's start, both are main's time.
    static ProcessStart Read();
};

namespace process_start {

// The start time (clock ticks since boot) in the text of /proc/<pid>/stat. The command name before it
// is in parentheses and may itself hold spaces and parentheses.
std::optional<unsigned long long> StatStartTicks(std::string_view stat);

// The time the thread waited for a processor (ns), the second number of /proc/<pid>/schedstat.
std::optional<unsigned long long> SchedRunDelay(std::string_view schedstat);

// Seconds since the process started. `busy` is the time the thread ran or waited for a processor:
// exact while the thread never slept, which holds before main unless a library was read from a cold
// disk. The kernel's start time is whole ticks, so the true figure lies in (statElapsed - tick,
// statElapsed]; `busy` is held in there when it is known.
double SinceStart(double busy, std::optional<double> statElapsed, double tick);

}  // namespace process_start
