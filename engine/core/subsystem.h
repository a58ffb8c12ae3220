// A service that plugs into the engine's frame: the HTTP client, the physics world, the renderer,
// the asset catalog... Each one is told at its own points of the frame (see Engine::Step).
#pragma once

namespace engine {

class Subsystem {
public:
    virtual ~Subsystem() = default;
    // Frame step 2: platform events, host messages and completions of asynchronous work.
    virtual void Poll() {}
    // Frame step 3: one physics simulation step of `dt` seconds, after FixedUpdate of that step.
    virtual void PhysicsStep(float dt) { (void)dt; }
    // Frame step 5, after the timed sequences of the frame: tweens and other per-frame animation.
    // `dt` is the frame's scaled time (0 while the time scale is 0).
    virtual void AfterUpdate(float dt) { (void)dt; }
    // Frame step 7.
    virtual void Render() {}
    // Frame step 8, after what was marked has been destroyed.
    virtual void EndFrame() {}
};

}  // namespace engine
