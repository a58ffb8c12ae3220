// DevTools: the developer's keys of a desktop run, read in frame step 2 after the input has taken the
// frame's events: F3 shows or hides the frame-time overlay, F5 reboots the game's scripts (a --scripts
// run only), which also reboot by themselves when their folder changes.
#pragma once

#include <functional>

#include "engine/core/subsystem.h"

namespace engine {
class Engine;
class FrameTimeOverlay;
}  // namespace engine
class Launcher;
class ScriptReload;

class DevTools final : public engine::Subsystem {
public:
    // Any of the two may be null: that key then does nothing. `boot` gives the boot component of the
    // moment (null once it is gone).
    DevTools(engine::Engine& e, engine::FrameTimeOverlay* overlay, ScriptReload* reload,
             std::function<Launcher*()> boot);

    void Poll() override;

private:
    engine::Engine& engine_;
    engine::FrameTimeOverlay* overlay_;
    ScriptReload* reload_;
    std::function<Launcher*()> boot_;
};
