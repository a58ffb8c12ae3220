#include "app/summary.h"

#include <ostream>

void PrintSummary(std::ostream& out, const RunSummary& s) {
    out << "frames: " << s.frames << "\n"
        << "host: " << s.host << "\n"
        << "start-up tasks: " << (s.tasksComplete ? "complete" : "incomplete") << "\n"
        << "loading bar: " << s.loadingBar << "\n"
        << "scripts took over: " << (s.tookOver ? "yes" : "no") << "\n";
    if (!s.startupError.empty()) out << "loading screen says: " << s.startupError << "\n";
    if (s.bootMs) out << "boot to takeover: " << *s.bootMs << " ms\n";
    if (!s.screenshot.empty())
        out << "screenshot: " << (s.screenshotWritten ? s.screenshot : "not written") << "\n";
    if (!s.signal.empty()) out << "ended by: " << s.signal << "\n";
}
