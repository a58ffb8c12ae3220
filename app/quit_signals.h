// SIGINT and SIGTERM end the run the way closing the window does: the main loop stops after the
// frame, the game's quit moment runs once, and everything closes in its order, the settings store
// included. A script stuck in a loop when the signal comes is interrupted, so that the frame ends.
#pragma once

namespace engine::lua {
class Env;
}

namespace quit_signals {

// Installs the handlers of SIGINT and SIGTERM. Call it on the thread that runs the frames.
void Install();
// The signal that came, or 0.
int Received();
// The script environment a signal interrupts; null: none. The caller keeps it valid until it sets
// another or null.
void SetScripts(engine::lua::Env* scripts);

}  // namespace quit_signals
