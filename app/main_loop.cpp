/*
 * Steps the engine until a frame count, a quit request or a callback ends the loop. Each pass
 * takes its frame time from the clock or a recording, then, unless unpaced, waits for a deadline.
 */
#include "app/main_loop.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/core/engine.h"

std::uint64_t RunMainLoop(engine::Engine& e, const LoopOptions& o) {
    using clock = std::chrono::steady_clock;
    // A rate of 0 or less gives a zero period, so the loop does not wait.
    const auto period = std::chrono::duration<double>(o.targetFps > 0 ? 1.0 / o.targetFps : 0.0);
    auto last = clock::now();
    auto next = last;
    std::uint64_t n = 0;
    while ((o.frames == 0 || n < o.frames) && !e.quitRequested()) {
        if (o.stopBefore && o.stopBefore()) break;
        float dt = 0;
        if (o.frameTime) {
            const std::optional<float> recorded = o.frameTime();
            if (!recorded) break;
            dt = *recorded;
        } else {
            auto now = clock::now();
            dt = std::chrono::duration<float>(now - last).count();
            last = now;
            // Nothing precedes the first frame, so it gets the nominal period: about 0.0167 s at
            // 60 fps.
            if (n == 0) dt = static_cast<float>(period.count());
            dt = std::clamp(dt, 0.0f, o.maxFrameTime);
        }
        if (o.beforeStep) o.beforeStep(dt);
        e.Step(dt);
        ++n;
        if (o.stopWhen && o.stopWhen()) break;
        if (o.frameTime) continue;  // a replay runs as fast as it can
        auto after = clock::now();
        if (o.unpacedWhile && o.unpacedWhile()) {
            next = after;
            continue;
        }
        // Counting from the previous deadline, not from now, keeps small oversleeps from adding
        // up.
        next += std::chrono::duration_cast<clock::duration>(period);
        if (next > after) {
            if (o.sleepUntil)
                o.sleepUntil(next);
            else
                std::this_thread::sleep_until(next);
        } else {
            next = after;  // running late: don't try to catch up
        }
    }
    return n;
}
