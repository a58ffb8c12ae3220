#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/physics/world_impl.h"

namespace engine {


namespace physics_detail {

LiveComponents& Live() {
    static LiveComponents live;
    return live;
}

namespace {

// Longer queries lose Bullet's precision; nothing in a scene is this far away.
constexpr float kMaxQueryDistance = 1e5f;

bool Finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The query's start and unit direction, or false when it cannot hit anything.
bool Prepare(const Ray& ray, float& maxDistance, Vector3& dir) {
    if (!Finite(ray.origin) || !Finite(ray.direction) || !(maxDistance > 0)) return false;
    const float len = glm::length(ray.direction);
    if (!(len > 1e-12f)) return false;
    dir = ray.direction / len;
    maxDistance = std::min(maxDistance, kMaxQueryDistance);
    return true;
}

bool OnLayer(const Collider& c, std::uint32_t mask) {
    return (mask >> static_cast<unsigned>(c.gameObject()->layer())) & 1u;
}

// The nearest hit on a collider of the mask. A compound body is one broadphase entry whose group holds
// the layers of all its colliders, so each hit is checked against its own collider's layer as well.
template <class Base>
struct NearestOnLayers : Base {
    const Impl& world;
    std::uint32_t mask;
    Collider* collider = nullptr;
    const btCollisionObject* object = nullptr;
    btVector3 normal{0, 0, 0};

    NearestOnLayers(const Impl& w, std::uint32_t m) : world(w), mask(m) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return (static_cast<std::uint32_t>(proxy->m_collisionFilterGroup) & mask) != 0;
    }
    // Keeps the hit when it is on a collider of the mask.
    bool Keep(const btCollisionObject* hitObject, const btCollisionWorld::LocalShapeInfo* shape,
              btScalar fraction, const btVector3& hitNormal, bool normalInWorldSpace) {
        Collider* c = world.ColliderOf(hitObject, shape ? shape->m_triangleIndex : -1);
        if (!c || !OnLayer(*c, mask)) return false;
        this->m_closestHitFraction = fraction;
        object = hitObject;
        collider = c;
        normal = normalInWorldSpace ? hitNormal : hitObject->getWorldTransform().getBasis() * hitNormal;
        return true;
    }
};

struct RayCallback : NearestOnLayers<btCollisionWorld::RayResultCallback> {
    using NearestOnLayers::NearestOnLayers;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        Keep(r.m_collisionObject, r.m_localShapeInfo, r.m_hitFraction, r.m_hitNormalLocal,
             normalInWorldSpace);
        return m_closestHitFraction;
    }
};

struct SweepCallback : NearestOnLayers<btCollisionWorld::ConvexResultCallback> {
    using NearestOnLayers::NearestOnLayers;
    btVector3 point{0, 0, 0};
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        // Bullet reports what the sphere overlaps at its start as a hit at 0; such colliders are not
        // in the sphere's way.
        if (r.m_hitFraction > 0 && Keep(r.m_hitCollisionObject, r.m_localShapeInfo, r.m_hitFraction,
                                        r.m_hitNormalLocal, normalInWorldSpace))
            point = r.m_hitPointLocal;
        return m_closestHitFraction;
    }
};

void Fill(RaycastHit& hit, const Impl& world, Collider* c, const btCollisionObject* object,
          const Vector3& point, const btVector3& normal, float distance) {
    hit.point = point;
    const Vector3 n = FromBt(normal);
    const float len = glm::length(n);
    hit.normal = len > 0 ? n / len : n;
    hit.distance = distance;
    hit.collider = Ref<Collider>(c);
    hit.rigidbody = Ref<Rigidbody>(world.BodyOf(object));
}

}  // namespace
}  // namespace physics_detail

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {
    if (Engine* e = Engine::Current()) e->AddSubsystem(this);
}

PhysicsWorld::~PhysicsWorld() {
    if (Engine* e = Engine::Current()) e->RemoveSubsystem(this);
    impl_.reset();
}

void PhysicsWorld::PhysicsStep(float dt) {
    if (dt > 0) impl_->Step(dt);
}

void PhysicsWorld::SyncTransforms() {
    impl_->SyncIn(0);
    if (impl_->aabbsStale) {
        // The step leaves the bounds of what it moved as they were before its last motion.
        impl_->world.updateAabbs();
        impl_->aabbsStale = false;
    }
}

bool PhysicsWorld::Raycast(const Ray& ray, float maxDistance, int layerMask, RaycastHit& hit) {
    using namespace physics_detail;
    Vector3 dir;
    if (!Prepare(ray, maxDistance, dir)) return false;
    SyncTransforms();
    const btVector3 from = ToBt(ray.origin), to = ToBt(ray.origin + dir * maxDistance);
    RayCallback cb(*impl_, static_cast<std::uint32_t>(layerMask));
    impl_->world.rayTest(from, to, cb);
    if (!cb.collider) return false;
    const float f = cb.m_closestHitFraction;
    Fill(hit, *impl_, cb.collider, cb.object, ray.origin + dir * (maxDistance * f), cb.normal,
         maxDistance * f);
    return true;
}

bool PhysicsWorld::SphereCast(const Ray& ray, float radius, float maxDistance, int layerMask,
                              RaycastHit& hit) {
    using namespace physics_detail;
    if (!(radius > 0)) return std::isfinite(radius) && Raycast(ray, maxDistance, layerMask, hit);
    Vector3 dir;
    if (!Prepare(ray, maxDistance, dir)) return false;
    SyncTransforms();
    btSphereShape sphere(radius);
    btTransform from, to;
    from.setIdentity();
    to.setIdentity();
    from.setOrigin(ToBt(ray.origin));
    to.setOrigin(ToBt(ray.origin + dir * maxDistance));
    SweepCallback cb(*impl_, static_cast<std::uint32_t>(layerMask));
    impl_->world.convexSweepTest(&sphere, from, to, cb);
    if (!cb.collider) return false;
    const float d = maxDistance * cb.m_closestHitFraction;
    Fill(hit, *impl_, cb.collider, cb.object, FromBt(cb.point), cb.normal, d);
    return true;
}

Vector3 PhysicsWorld::gravity() const {
    return physics_detail::FromBt(impl_->world.getGravity());
}

void PhysicsWorld::SetGravity(const Vector3& g) {
    impl_->world.setGravity(physics_detail::ToBt(g));
    // Bullet passes the new gravity on to awake bodies only; sleeping ones would wake with the old one.
    for (auto& b : impl_->bodies) impl_->ApplyGravity(*b);
}

PhysicsWorld::Counts PhysicsWorld::counts() const {
    Counts n;
    for (auto& b : impl_->bodies) {
        if (!b->inWorld) continue;
        ++n.bodies;
        n.bodyColliders += b->children.size();
    }
    for (auto& c : impl_->colliders)
        if (!c->owner && c->object && c->object->getBroadphaseHandle()) ++n.staticColliders;
    return n;
}

}  // namespace engine
