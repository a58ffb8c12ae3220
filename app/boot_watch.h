// BootWatch: follows the boot component from the end of one frame to the next, for the run's split
// (when each start-up request was answered, the remote catalog read, the scripts downloaded, the
// takeover) and for the main loop (whether the loading screen is still up and waiting for nobody).
// What it sees, it sees at the end of the frame in which it happened.
#pragma once

#include <chrono>
#include <optional>

#include "app/boot_timeline.h"

class Launcher;
namespace engine::catalog {
class AssetCatalog;
}

class BootWatch {
public:
    using Clock = BootTimeline::Clock;

    // `catalog` may be null. The first frame is taken to begin now.
    BootWatch(Launcher& launcher, const engine::catalog::AssetCatalog* catalog, BootTimeline& timeline);

    // Call at the end of every frame. True at the end of the frame in which the scripts took over.
    bool AfterFrame();

    bool tookOver() const { return takeover_.has_value(); }
    // The end of the takeover frame.
    std::optional<Clock::time_point> takeover() const { return takeover_; }
    // The loading screen is up and working: not taken over yet, and no start-up request has failed for
    // good (then the boot waits for the player's retry, which no number of frames brings closer).
    bool Loading() const;

private:
    Launcher& launcher_;
    const engine::catalog::AssetCatalog* catalog_;
    BootTimeline& timeline_;
    Clock::time_point firstFrame_;
    Clock::time_point lastFrameEnd_;
    std::optional<Clock::time_point> config_, messages_;
    bool catalogRead_ = false, scriptsLoaded_ = false;
    std::optional<Clock::time_point> takeover_;
};
