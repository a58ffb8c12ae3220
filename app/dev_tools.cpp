/*
 * Turns key presses into calls on helpers that may be absent.
 */
#include "app/dev_tools.h"

#include "app/script_reload.h"
#include "engine/console/frame_time_overlay.h"
#include "engine/input/input.h"

DevTools::DevTools(engine::Engine& e, engine::FrameTimeOverlay* overlay, ScriptReload* reload,
                   std::function<Launcher*()> boot)
    : engine_(e), overlay_(overlay), reload_(reload), boot_(std::move(boot)) {}

void DevTools::Poll() {
    if (overlay_ && engine::Input::GetKeyDown(engine::kKeyF3)) overlay_->Toggle();
    if (!reload_) return;
    if (engine::Input::GetKeyDown(engine::kKeyF5)) reload_->Request();
    // The launcher is asked for anew on each poll, never stored, because it can go away during the
    // run.
    reload_->Poll(engine_, boot_ ? boot_() : nullptr);
}
