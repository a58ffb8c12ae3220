// The world's own records of bodies and colliders and the Bullet objects behind them. Internal to the
// module: the only header that names Bullet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace engine::physics_detail {

inline btVector3 ToBt(const Vector3& v) {
    return btVector3(v.x, v.y, v.z);
}
inline Vector3 FromBt(const btVector3& v) {
    return Vector3(v.x(), v.y(), v.z());
}
inline btQuaternion ToBt(const Quaternion& q) {
    return btQuaternion(q.x, q.y, q.z, q.w);
}
inline Quaternion FromBt(const btQuaternion& q) {
    return Quaternion(q.w(), q.x(), q.y(), q.z());
}

// `v`, or std::invalid_argument naming `what` when a component is not finite.
const Vector3& RequireFinite(const Vector3& v, const char* what);

// What was last exchanged with Bullet for one transform: the transform's change counter then.
struct Stamp {
    std::uint32_t count = 0;
    bool valid = false;
};

// Whether `t` has moved, turned or been scaled since `s` was taken; `now` receives its world matrix
// (cached by the transform, so reading it is cheap).
inline bool Moved(const Transform& t, const Stamp& s, Matrix4x4& now) {
    now = t.localToWorldMatrix();
    return !s.valid || t.changeCount() != s.count;
}
inline void Take(Stamp& s, const Transform& t) {
    s.count = t.changeCount();
    s.valid = true;
}

// Position and rotation as Bullet holds them, and the scale that goes into the shapes.
struct Pose {
    Vector3 position{0};
    Quaternion rotation{1, 0, 0, 0};
    Vector3 scale{1};
};
inline Pose PoseOf(const Transform& t, const Matrix4x4& world) {
    return Pose{Vector3(world[3]), t.rotation(), t.lossyScale()};
}
inline btTransform ToBt(const Vector3& p, const Quaternion& q) {
    return btTransform(ToBt(q), ToBt(p));
}

struct BodyRec;
using Impl = PhysicsWorld::Impl;

// A triangle mesh's data, which Bullet reads in place.
struct TriangleData {
    std::vector<btScalar> vertices;
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> array;
    std::unique_ptr<btBvhTriangleMeshShape> unscaled;
};

struct ColliderRec {
    Collider* collider = nullptr;
    Impl* world = nullptr;
    std::size_t index = 0;  // in Impl::colliders
    BodyRec* owner = nullptr;
    int child = -1;  // index in the owner's compound while it is part of it
    bool participating = false;
    bool resized = false;  // static: size-like settings changed since the last sync
    ColliderGeometry::Kind kind = ColliderGeometry::Kind::None;
    std::unique_ptr<btCollisionShape> shape;  // the leaf; null when the collider has nothing to collide with
    std::unique_ptr<TriangleData> triangles;
    std::unique_ptr<btCollisionObject> object;  // while static and taking part
    int layer = -1;
    Stamp stamp;
    // The layout in effect inside the owner: the shape's centre and rotation in the body's frame.
    Vector3 relCenter{0};
    Quaternion relRotation{1, 0, 0, 0};
    Vector3 scale{1};  // the scale last put into the shape
};

struct BodyRec {
    Rigidbody* rb = nullptr;
    Impl* world = nullptr;
    std::size_t index = 0;  // in Impl::bodies
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
    std::vector<ColliderRec*> members;   // colliders that belong to it
    std::vector<ColliderRec*> children;  // members in the compound, by child index
    bool gone = false;                   // its component is being destroyed
    bool participating = false;
    bool inWorld = false;
    bool rebuild = true;
    bool layoutDirty = false;
    bool wasActive = true;
    bool manualDrag = false;  // some drag is too heavy for Bullet's damping and is applied by the world
    int group = 0;
    Stamp stamp;
    Vector3 scale{1};  // of the body's object when the layout was last made
};

// Friend of the components: their links to the world's records.
struct Access {
    static BodyRec*& Record(Rigidbody& rb) { return rb.record_; }
    static ColliderRec*& Record(Collider& c) { return c.record_; }
    static std::uint8_t TakeChanges(Collider& c) {
        std::uint8_t ch = c.changes_;
        c.changes_ = 0;
        return ch;
    }
    // A world that takes the collider over builds its shape whatever the last world saw.
    static void Reshape(Collider& c) { c.changes_ |= Collider::kReshaped; }
    static constexpr std::uint8_t kResized = Collider::kResized;
    static constexpr std::uint8_t kReshaped = Collider::kReshaped;
    static Vector3 StoredVelocity(const Rigidbody& rb) { return rb.velocity_; }
    static Vector3 StoredAngularVelocity(const Rigidbody& rb) { return rb.angularVelocity_; }
    // The body's motion, kept on the component while no world holds it.
    static void Keep(Rigidbody& rb, const Vector3& v, const Vector3& w) {
        rb.velocity_ = v;
        rb.angularVelocity_ = w;
    }
};

// Every rigid body and collider attached to an object, in order of attachment, so that a world made
// later finds those that exist already. Main thread only.
struct LiveComponents {
    std::vector<Rigidbody*> bodies;
    std::vector<Collider*> colliders;
    std::uint64_t version = 1;  // grows with every attachment
};
LiveComponents& Live();

// Builds the leaf shape of a collider from its geometry (null when it has none); `onBody` asks for a
// shape a moving body can have.
void BuildLeaf(ColliderRec& c, const ColliderGeometry& g, bool onBody);
// Puts the collider's size-like settings and the object's scale into its leaf shape.
void ScaleLeaf(ColliderRec& c, const ColliderGeometry& g, const Vector3& lossyScale);

// Drag above this many per second no longer fits Bullet's damping in single precision.
constexpr float kBulletDragLimit = 10.0f;

// Bullet's default pools hold 4096 contact manifolds of 880 bytes each, all written when the world is
// made, which costs the start-up 2 ms; a heap of 300 bodies keeps about 700 manifolds and 2200
// collision algorithms. Past its pool Bullet takes memory from the heap, so a bigger scene only
// allocates more.
inline btDefaultCollisionConstructionInfo CollisionPools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 1024;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 4096;
    return info;
}

}  // namespace engine::physics_detail

namespace engine {

struct PhysicsWorld::Impl {
    btDefaultCollisionConfiguration config{physics_detail::CollisionPools()};
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

    std::vector<std::unique_ptr<physics_detail::BodyRec>> bodies;
    std::vector<std::unique_ptr<physics_detail::ColliderRec>> colliders;
    std::unordered_map<const GameObject*, physics_detail::BodyRec*> bodyOf;
    std::uint64_t seenVersion = 0;
    bool ownersDirty = true;
    bool aabbsStale = false;

    Impl();
    ~Impl();

    // Records for components attached before this world existed (or while another one was current).
    void Claim();
    physics_detail::BodyRec* Add(Rigidbody& rb);
    physics_detail::ColliderRec* Add(Collider& c);
    // The component is being destroyed: its Bullet objects leave now.
    void Forget(physics_detail::BodyRec& b);
    void Forget(physics_detail::ColliderRec& c);

    // Brings Bullet up to date with the scene; `dt` > 0 also applies the drag of one step of that length.
    void SyncIn(float dt);
    // After a step: dynamic bodies write their transforms.
    void SyncOut();
    void Step(float dt);

    // Rigid body settings, applied to the Bullet body whether or not it is in the world.
    void ApplyMass(physics_detail::BodyRec& b);
    void ApplyDamping(physics_detail::BodyRec& b);
    void ApplyGravity(physics_detail::BodyRec& b);
    void SwitchKind(physics_detail::BodyRec& b);

    // The collider a hit on `object` (child `child` of a body's compound) belongs to, or null.
    Collider* ColliderOf(const btCollisionObject* object, int child) const;
    Rigidbody* BodyOf(const btCollisionObject* object) const;

private:
    void CheckBody(physics_detail::BodyRec& b);
    void CheckCollider(physics_detail::ColliderRec& c);
    void ResolveOwners();
    // The collider's leaf shape for where it is now (on a body or static).
    void Build(physics_detail::ColliderRec& c);
    void Detach(physics_detail::ColliderRec& c);
    void Dismantle(physics_detail::BodyRec& b);
    void Rebuild(physics_detail::BodyRec& b);
    void PlaceStatic(physics_detail::ColliderRec& c);
    void RemoveStatic(physics_detail::ColliderRec& c);
    void FollowBody(physics_detail::BodyRec& b, float dt);
    void FollowStatic(physics_detail::ColliderRec& c);
    void UpdateLayout(physics_detail::BodyRec& b, const physics_detail::Pose& p);
    btTransform ChildTransform(physics_detail::ColliderRec& c, const physics_detail::Pose& body,
                               const GameObject* bodyObject);
    btVector3 Inertia(const physics_detail::BodyRec& b) const;
};

}  // namespace engine
