// The real-clock main loop: steps the engine once per frame at a target rate, with the frame time
// clamped so that a stall (a debugger, a slow disk) does not turn into a burst of physics steps.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace engine {
class Engine;
}

struct LoopOptions {
    std::uint64_t frames = 0;  // 0: until something asks the engine to quit
    double targetFps = 60;
    float maxFrameTime = 1.0f / 3.0f;
    std::function<bool()> stopWhen;    // checked after every frame
    std::function<bool()> stopBefore;  // checked before every frame
    // Checked after every frame: while it holds, the next frame starts as soon as this one has ended
    // instead of at the next frame period. The boot uses it: its loading screen has nothing to show
    // between frames, and each step of the boot waits for a frame to be taken further. Pacing
    // resumes, one period after the last unpaced frame, once it no longer holds.
    std::function<bool()> unpacedWhile;
    // How the loop waits for the next frame's start; the thread's sleep unless a test watches the waits.
    std::function<void(std::chrono::steady_clock::time_point)> sleepUntil;
    // A recorded run's frame times (a replay): when set, the frames run one after another with these
    // times instead of the clock's, unpaced, and the loop ends when it gives none.
    std::function<std::optional<float>()> frameTime;
    // Told each frame's time right before the frame runs (a recording writes it down).
    std::function<void(float dt)> beforeStep;
};

// Returns the number of frames run.
std::uint64_t RunMainLoop(engine::Engine& e, const LoopOptions& options);
