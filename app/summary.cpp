/*
 * Writes the run's results to the stream, leaving out the optional lines whose value is empty or
 * unset.
 */
#include "app/summary.h"

#include <cstdio>
#include <ostream>

namespace {

// Formats into its own buffer, so the caller's stream keeps its precision settings.
std::string Ms(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", ms);
    return text;
}

}  // namespace

void PrintSummary(std::ostream& out, const RunSummary& s) {
    out << "frames: " << s.frames << "\n"
        << "host: " << s.host << "\n"
        << "start-up tasks: " << (s.tasksComplete ? "complete" : "incomplete") << "\n"
        << "loading bar: " << s.loadingBar << "\n"
        << "scripts took over: " << (s.tookOver ? "yes" : "no") << "\n";
    if (!s.startupError.empty()) out << "loading screen says: " << s.startupError << "\n";
    if (s.bootMs) out << "boot to takeover: " << *s.bootMs << " ms\n";
    // Length and ends are rounded separately: a step from 10.04 to 20.06 prints as 10.0 ms (10.0
    // to 20.1).
    for (const BootStep& step : s.bootSplit)
        out << "  " << step.name << ": " << Ms(step.toMs - step.fromMs) << " ms (" << Ms(step.fromMs)
            << " to " << Ms(step.toMs) << ")\n";
    // A screenshot that was asked for but failed still gets a line, so it differs from none being
    // asked for.
    if (!s.screenshot.empty())
        out << "screenshot: " << (s.screenshotWritten ? s.screenshot : "not written") << "\n";
    out << "draw calls (last frame): " << s.drawCalls << ", user interface " << s.uiDrawCalls << "\n";
    if (!s.signal.empty()) out << "ended by: " << s.signal << "\n";
    if (!s.digest.empty()) out << "state digest: " << s.digest << "\n";
    if (!s.recording.empty()) out << "recording: " << s.recording << "\n";
    if (!s.replay.empty()) out << "replay: " << s.replay << "\n";
}
