// Physics: the queries scripts and game code ask of the physics world of this process (see
// PhysicsWorld), and what a hit reports. Layer masks have bit n for layer n; a collider is seen when the
// bit of its own object's layer is set. A query sees the scene as it is at the moment of the call.
#pragma once

#include <cstdint>
#include <limits>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {

class Collider;
class Rigidbody;
class Transform;

struct RaycastHit {
    Vector3 point{0};   // where the ray or the swept sphere touched the collider
    Vector3 normal{0};  // the collider's surface normal there, unit length
    // Along the ray: to the point for a ray cast, to the sphere's centre at the contact for a sphere cast.
    float distance = 0;
    Ref<Collider> collider;
    Ref<Rigidbody> rigidbody;  // the collider's attached rigid body, or null

    // The rigid body's transform when there is one, else the collider's.
    Transform* transform() const;
};

class Physics {
public:
    static constexpr int kIgnoreRaycastLayer = 1 << 2;
    static constexpr int kDefaultRaycastLayers = ~kIgnoreRaycastLayer;
    static constexpr int kAllLayers = -1;
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    // The nearest collider on a layer of `layerMask` that the ray enters within `maxDistance` (a collider
    // the ray starts inside is not seen). False, leaving `hit` as it was, when there is none or no world.
    static bool Raycast(const Ray& ray, float maxDistance, int layerMask, RaycastHit& hit);
    // The nearest collider that a sphere of `radius` moved along the ray meets within `maxDistance`;
    // colliders the sphere overlaps where it starts are not seen.
    static bool SphereCast(const Ray& ray, float radius, float maxDistance, int layerMask, RaycastHit& hit);

    static Vector3 gravity();
    static void SetGravity(const Vector3& g);
};

}  // namespace engine
