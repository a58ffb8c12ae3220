// The engine's clock, advanced once per frame in frame step 1.
#pragma once

#include <cstdint>

namespace engine {

struct TimeState {
    float deltaTime = 0;          // this frame, scaled by timeScale (fixedDeltaTime inside FixedUpdate)
    float unscaledDeltaTime = 0;  // this frame, as the clock gave it
    // Exponential moving average of deltaTime: smooth += (deltaTime - smooth) * 0.2, starting at the
    // first frame's deltaTime. A steady frame rate gives exactly the frame time; a frame slower than
    // the recent ones reads above the smoothed value.
    float smoothDeltaTime = 0;
    float fixedDeltaTime = 0.02f;  // length of one physics step
    float timeScale = 1;
    int maxPhysicsStepsPerFrame = 8;  // excess accumulated time beyond the cap is dropped
    double time = 0;                  // scaled seconds since start
    double unscaledTime = 0;          // unscaled seconds since start
    double fixedTime = 0;             // scaled seconds of physics simulated
    std::uint64_t frameCount = 0;
    std::uint64_t physicsStepCount = 0;
    bool inFixedStep = false;
};

}  // namespace engine
