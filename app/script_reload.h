// ScriptReload: the reboot of the game's scripts in a development run (--scripts DIR). It watches the
// folder's .lua files; when one changes, or when asked (F5), it compiles all of them and, only when
// every file compiles, reboots the scripts without restarting the process: the scripts' world goes, the
// start scene is built again around the boot object and its services, and the takeover runs again, so
// the game comes back to its title screen on the new code. A file that does not compile is logged with
// its file and line, and the scripts running now go on; the next change (or F5) tries again.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace engine {
class Engine;
}
class Launcher;

class ScriptReload {
public:
    struct Options {
        std::string folder;
        // How often the folder is looked at. A change is acted on at the first look that finds it
        // unchanged since the one before: an editor that saves in several writes reboots once.
        std::chrono::milliseconds interval{250};
        // Runs right before the old scripts go (the app drops its pointer to their environment).
        std::function<void()> beforeReboot;
    };

    explicit ScriptReload(Options options);

    // A reboot at the next Poll, changed files or not.
    void Request() { requested_ = true; }
    // From frame step 2: looks at the folder when it is time, and reboots when a change has settled or
    // a reboot was asked for. Waits while the boot has not handed over to the scripts yet. Returns
    // whether it rebooted.
    bool Poll(engine::Engine& e, Launcher* boot);

    int reboots() const { return reboots_; }
    // Reboots refused because a file did not compile.
    int refusals() const { return refusals_; }

private:
    struct Stamp {
        std::filesystem::file_time_type written;
        std::uintmax_t size = 0;
        bool operator==(const Stamp&) const = default;
    };
    using FolderStamp = std::map<std::string, Stamp>;
    FolderStamp Scan() const;

    Options options_;
    FolderStamp seen_;
    std::chrono::steady_clock::time_point nextLook_{};
    bool changed_ = false;  // a change was found and has not been acted on
    bool requested_ = false;
    int reboots_ = 0;
    int refusals_ = 0;
};
