/*
 * Forwards static queries and gravity calls to the current physics world, looked up afresh on each
 * call, so callers need no world of their own. Without a world, queries report no hit.
 */
#include "engine/physics/physics.h"

#include "engine/core/game_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace engine {

Transform* RaycastHit::transform() const {
    if (Rigidbody* rb = rigidbody.Get()) return rb->transform();
    if (Collider* c = collider.Get()) return c->transform();
    return nullptr;
}

bool Physics::Raycast(const Ray& ray, float maxDistance, int layerMask, RaycastHit& hit) {
    PhysicsWorld* w = PhysicsWorld::Current();
    return w && w->Raycast(ray, maxDistance, layerMask, hit);
}

bool Physics::SphereCast(const Ray& ray, float radius, float maxDistance, int layerMask, RaycastHit& hit) {
    PhysicsWorld* w = PhysicsWorld::Current();
    return w && w->SphereCast(ray, radius, maxDistance, layerMask, hit);
}

Vector3 Physics::gravity() {
    PhysicsWorld* w = PhysicsWorld::Current();
    // With no world this default is returned, even after a SetGravity call, which then stores
    // nothing.
    return w ? w->gravity() : Vector3(0, -9.81f, 0);
}

void Physics::SetGravity(const Vector3& g) {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->SetGravity(g);
}

}  // namespace engine
