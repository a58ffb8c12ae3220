// PhysicsWorld: the simulation, as a subsystem of the engine. Each physics step of the engine is one
// simulation step of the engine's fixed step length: kinematic bodies and static colliders first take
// their transforms, the world steps, then dynamic bodies write theirs. Bodies and colliders join the world
// by being attached to objects; the world of this process is the one constructed last (Physics's queries
// use it). Nothing is called back from inside the simulation step.
#pragma once

#include <cstddef>
#include <memory>

#include "engine/core/math.h"
#include "engine/core/single_instance.h"
#include "engine/core/subsystem.h"
#include "engine/physics/physics.h"

namespace engine {

class PhysicsWorld final : public Subsystem {
public:
    // Adds itself to the current engine's subsystems, when there is an engine.
    PhysicsWorld();
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The one live physics world (engine/core/single_instance.h), or null.
    static PhysicsWorld* Current() { return SingleInstance<PhysicsWorld>::Current(); }

    void PhysicsStep(float dt) override;

    bool Raycast(const Ray& ray, float maxDistance, int layerMask, RaycastHit& hit);
    bool SphereCast(const Ray& ray, float radius, float maxDistance, int layerMask, RaycastHit& hit);

    Vector3 gravity() const;
    void SetGravity(const Vector3& g);

    // Brings the world up to date with the scene now (what each step and each query does first).
    void SyncTransforms();

    // What the world holds, for tests and diagnostics.
    struct Counts {
        std::size_t bodies = 0;           // rigid bodies in the simulation
        std::size_t staticColliders = 0;  // colliders without a body, in the simulation
        std::size_t bodyColliders = 0;    // colliders that are part of a body's shape
    };
    Counts counts() const;

    struct Impl;
    Impl* impl() { return impl_.get(); }

private:
    SingleInstance<PhysicsWorld> instance_{this, "a physics world"};
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
