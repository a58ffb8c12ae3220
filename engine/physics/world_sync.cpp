// Keeping Bullet in step with the scene: which colliders make up which body, what takes part, and the
// transforms going in before a step (kinematic bodies, static colliders, objects moved by scripts) and
// coming out after it (dynamic bodies).
#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/physics/world_impl.h"

namespace engine {

using physics_detail::Access;
using physics_detail::BodyRec;
using physics_detail::ColliderRec;
using physics_detail::FromBt;
using physics_detail::Pose;
using physics_detail::PoseOf;
using physics_detail::Take;
using physics_detail::ToBt;

namespace {

// Where a body's shape sits in its layout; below this the layout is taken as unchanged.
constexpr float kLayoutTolerance = 1e-5f;

// Bullet's thresholds of rest before a body sleeps (metres and radians per second). Bullet's defaults
// (0.8 and 1.0) would freeze a body that sinks slowly under heavy drag.
constexpr float kSleepLinear = 0.1f;
constexpr float kSleepAngular = 0.1f;

// Stored in Bullet's user index to tell which record the user pointer leads to, a BodyRec or a
// ColliderRec. ColliderOf and BodyOf test it before they cast.
enum ObjectKind : int { kBodyObject = 1, kStaticObject = 2 };

// The layer must lie in 0 to 31, the width of the shifted value: layer 3 gives 8.
int LayerBit(const Collider& c) {
    return static_cast<int>(1u << static_cast<unsigned>(c.gameObject()->layer()));
}

// Compares each component on its own; a difference equal to the tolerance still counts as near.
bool Near(const Vector3& a, const Vector3& b) {
    return glm::all(glm::lessThanEqual(glm::abs(a - b), Vector3(kLayoutTolerance)));
}
// The absolute value is there because q and -q are the same rotation. Both must be of unit length.
// The dot product is the cosine of half the angle between them, so the tolerance of 1e-5 lets
// about 0.009 radians, half a degree, pass.
bool Near(const Quaternion& a, const Quaternion& b) {
    return std::fabs(glm::dot(a, b)) >= 1.0f - kLayoutTolerance;
}

// Removes a record in constant time by moving the last one into its slot: taking B out of A B C D
// leaves A D C, with D's index now 1. The order of the list is not kept. `r` is destroyed here, so
// callers must not touch it afterwards.
template <class Rec>
void SwapRemove(std::vector<std::unique_ptr<Rec>>& list, Rec& r) {
    const std::size_t i = r.index;
    if (i + 1 != list.size()) {
        list[i] = std::move(list.back());
        list[i]->index = i;
    }
    list.pop_back();
}

}  // namespace

PhysicsWorld::Impl::Impl() {
    world.setGravity(btVector3(0, -9.81f, 0));
    // Only moving objects need their bounds refreshed every step; the world refreshes a static
    // collider's bounds itself when it moves.
    world.setForceUpdateAllAabbs(false);
}

// Objects leave the Bullet world before their records are freed. The velocity of dynamic bodies
// goes back to the component, where Add of a later world picks it up, and the links are cleared so
// that Claim there sees the components as free.
PhysicsWorld::Impl::~Impl() {
    for (auto& b : bodies) {
        if (b->inWorld) world.removeRigidBody(b->body.get());
        if (!b->rb->isKinematic())
            Access::Keep(*b->rb, FromBt(b->body->getLinearVelocity()), FromBt(b->body->getAngularVelocity()));
        Access::Record(*b->rb) = nullptr;
    }
    for (auto& c : colliders) {
        if (c->object && c->object->getBroadphaseHandle()) world.removeCollisionObject(c->object.get());
        Access::Record(*c->collider) = nullptr;
    }
    colliders.clear();
    bodies.clear();
}

// ---------------------------------------------------------------- records

void PhysicsWorld::Impl::Claim() {
    auto& live = physics_detail::Live();
    // The version grows with every attachment, so an equal number means there is nothing new and
    // the lists need not be walked.
    if (live.version == seenVersion) return;
    seenVersion = live.version;
    for (Rigidbody* rb : live.bodies)
        if (!Access::Record(*rb)) Add(*rb);
    for (Collider* c : live.colliders)
        if (!Access::Record(*c)) Add(*c);
}

// The new body has an empty compound and is not in the world yet: its record starts with `rebuild`
// set, and the next SyncIn fills the compound and adds it. Bullet and the component keep raw
// pointers to the record, which stay good while the list grows because the list holds owning
// pointers.
BodyRec* PhysicsWorld::Impl::Add(Rigidbody& rb) {
    auto rec = std::make_unique<BodyRec>();
    rec->rb = &rb;
    rec->world = this;
    rec->index = bodies.size();
    rec->compound = std::make_unique<btCompoundShape>();
    // No motion state is given; FollowBody and SyncOut exchange the transforms themselves.
    btRigidBody::btRigidBodyConstructionInfo info(rb.mass(), nullptr, rec->compound.get());
    rec->body = std::make_unique<btRigidBody>(info);
    rec->body->setUserPointer(rec.get());
    rec->body->setUserIndex(kBodyObject);
    rec->body->setSleepingThresholds(kSleepLinear, kSleepAngular);
    BodyRec* raw = rec.get();
    bodies.push_back(std::move(rec));
    Access::Record(rb) = raw;
    ApplyMass(*raw);
    ApplyDamping(*raw);
    ApplyGravity(*raw);
    if (!rb.isKinematic()) {
        raw->body->setLinearVelocity(ToBt(Access::StoredVelocity(rb)));
        raw->body->setAngularVelocity(ToBt(Access::StoredAngularVelocity(rb)));
    }
    ownersDirty = true;
    return raw;
}

// There is no shape until the next CheckCollider, which finds the reshape mark set here and builds
// it.
ColliderRec* PhysicsWorld::Impl::Add(Collider& c) {
    auto rec = std::make_unique<ColliderRec>();
    rec->collider = &c;
    rec->world = this;
    rec->index = colliders.size();
    ColliderRec* raw = rec.get();
    colliders.push_back(std::move(rec));
    Access::Record(c) = raw;
    Access::Reshape(c);
    ownersDirty = true;
    return raw;
}

void PhysicsWorld::Impl::Forget(BodyRec& b) {
    // The order matters: Bullet lets go of the body first, then the members drop their pointer to
    // this record, and the record is freed last. The map holds raw record pointers too, so it is
    // emptied and left for ResolveOwners to fill again.
    Dismantle(b);
    for (ColliderRec* c : b.members) c->owner = nullptr;
    Access::Record(*b.rb) = nullptr;
    bodyOf.clear();
    ownersDirty = true;
    SwapRemove(bodies, b);
}

void PhysicsWorld::Impl::Forget(ColliderRec& c) {
    // The compound or static object refers to the leaf shape by raw pointer, so the collider must
    // be out of both before SwapRemove frees the shape with the record.
    Detach(c);
    if (c.owner) std::erase(c.owner->members, &c);
    Access::Record(*c.collider) = nullptr;
    SwapRemove(colliders, c);
}

// ---------------------------------------------------------------- structure

void PhysicsWorld::Impl::CheckBody(BodyRec& b) {
    const bool gone = b.rb->IsMarkedForDestroy();
    // A body about to be destroyed gives up its colliders: ResolveOwners then hands them to the
    // next body further up, or leaves them static.
    if (gone != b.gone) {
        b.gone = gone;
        ownersDirty = true;
    }
    const bool want = !gone && b.rb->gameObject()->activeInHierarchy();
    if (want != b.participating) {
        b.participating = want;
        // Serves both directions, as Rebuild takes the body out and adds it again only if it takes
        // part.
        b.rebuild = true;
    }
}

void PhysicsWorld::Impl::CheckCollider(ColliderRec& c) {
    Collider& col = *c.collider;
    // Reading the changes also clears them, so each is handled once.
    const std::uint8_t changes = Access::TakeChanges(col);
    if (changes & Access::kReshaped) {
        // Build replaces the leaf, so whatever points to the old one has to let go first. A
        // reshape needs no separate resize, because putting the collider back scales the new leaf
        // anyway.
        Detach(c);
        Build(c);
    } else if (changes & Access::kResized) {
        if (c.owner)
            c.owner->layoutDirty = true;
        else
            c.resized = true;
    }
    // A collider without a shape counts as not taking part, which spares the later steps a null
    // check.
    const bool want = col.enabled() && !col.IsMarkedForDestroy() && col.gameObject()->activeInHierarchy() &&
                      c.shape != nullptr;
    if (want != c.participating) {
        Detach(c);
        c.participating = want;
        // A body's collider that starts taking part again is not in the compound: the body is rebuilt.
        if (c.owner) c.owner->rebuild = true;
    }
}

void PhysicsWorld::Impl::ResolveOwners() {
    ownersDirty = false;
    bodyOf.clear();
    for (auto& b : bodies) {
        b->members.clear();
        // Bodies being destroyed are left out of the map, so the search below passes over them.
        if (!b->gone) bodyOf[b->rb->gameObject()] = b.get();
    }
    for (auto& c : colliders) {
        BodyRec* owner = nullptr;
        // The nearest body wins, starting at the collider's own object: with bodies on both an arm
        // and the root, a collider on the hand goes to the arm.
        for (const Transform* t = c->collider->transform(); t && !owner; t = t->parent()) {
            auto it = bodyOf.find(t->gameObject());
            if (it != bodyOf.end()) owner = it->second;
        }
        if (owner != c->owner) {
            // Detach works through the current owner, so it has to run before the owner is
            // replaced.
            Detach(*c);
            const bool wasOnBody = c->owner != nullptr;
            c->owner = owner;
            // The new owner's compound lacks this collider; dismantling it also marks it for the
            // Rebuild that follows in SyncIn.
            if (owner) Dismantle(*owner);
            // A triangle mesh becomes a hull on a body and a triangle mesh again once static.
            if (wasOnBody != (owner != nullptr) &&
                c->collider->geometry().kind == ColliderGeometry::Kind::TriangleMesh) {
                Build(*c);
                // CheckCollider has already run in this sync, so a collider left without a shape
                // by the new build must stop taking part here.
                c->participating = c->participating && c->shape != nullptr;
            }
        }
        if (owner) owner->members.push_back(c.get());
    }
}

void PhysicsWorld::Impl::Build(ColliderRec& c) {
    // The kind of leaf depends on the owner known now. A new collider is first built as a static
    // one, because CheckCollider runs before ResolveOwners; a triangle mesh found to be on a body
    // is then built a second time there.
    const ColliderGeometry g = c.collider->geometry();
    BuildLeaf(c, g, c.owner != nullptr);
    if (g.kind == ColliderGeometry::Kind::TriangleMesh && c.owner)
        log::Warning("MeshCollider on '" + c.collider->gameObject()->Name() +
                     "': a mesh that is not convex collides as its convex hull on a rigid body");
}

// Takes the collider out of whatever holds it in Bullet now.
void PhysicsWorld::Impl::Detach(ColliderRec& c) {
    // Taking one child out of a compound would shift the indices of others, so the whole body is
    // dismantled and rebuilt later. A collider that Bullet does not hold is left as it is, which
    // makes a repeated call harmless.
    if (c.owner && c.child >= 0) Dismantle(*c.owner);
    if (c.object && c.object->getBroadphaseHandle()) RemoveStatic(c);
}

// Takes the body out of the world and empties its compound; Rebuild puts it together again.
void PhysicsWorld::Impl::Dismantle(BodyRec& b) {
    if (b.inWorld) {
        world.removeRigidBody(b.body.get());
        b.inWorld = false;
    }
    // Going from the last child down means that no remaining child changes its index on the way.
    // The Bullet body itself is kept, and with it its velocity.
    for (int i = b.compound->getNumChildShapes(); i-- > 0;) b.compound->removeChildShapeByIndex(i);
    for (ColliderRec* c : b.children) c->child = -1;
    b.children.clear();
    b.rebuild = true;
}

void PhysicsWorld::Impl::Rebuild(BodyRec& b) {
    Dismantle(b);
    // Cleared only after Dismantle, which sets it.
    b.rebuild = false;
    b.layoutDirty = false;
    // A body that does not take part stays out of the world with an empty compound until CheckBody
    // asks for a rebuild again.
    if (!b.participating) return;
    const Transform& t = *b.rb->transform();
    const Matrix4x4 m = t.localToWorldMatrix();
    const Pose p = PoseOf(t, m);
    b.group = 0;
    for (ColliderRec* c : b.members) {
        if (!c->participating) continue;
        // The index here, in `children` and in the compound must be the same, since ColliderOf
        // looks hits up by it. Members that sit out are skipped without a gap: with B off, A B C
        // become A 0 and C 1.
        c->child = static_cast<int>(b.children.size());
        b.children.push_back(c);
        b.compound->addChildShape(ChildTransform(*c, p, b.rb->gameObject()), c->shape.get());
        c->layer = c->collider->gameObject()->layer();
        // The body carries the bits of all its children's layers: layers 0 and 3 give 1 | 8 = 9.
        // Without children the group is 0, which passes no collision filter, yet the body still
        // moves.
        b.group |= LayerBit(*c->collider);
    }
    b.scale = p.scale;
    // Comes after the children, whose shapes decide the inertia, and before the body is added,
    // since Bullet sorts it by its static flag at that moment.
    ApplyMass(b);
    const btTransform bt = physics_detail::ToBt(p.position, p.rotation);
    b.body->setWorldTransform(bt);
    // With both transforms equal, a kinematic body gets no velocity from having been placed here.
    b.body->setInterpolationWorldTransform(bt);
    world.addRigidBody(b.body.get(), b.group, -1);
    ApplyGravity(b);
    b.body->activate(true);
    b.inWorld = true;
    b.wasActive = true;
    Take(b.stamp, t);
}

// Called on every sync for each collider without a body; it acts only when taking part and being
// in the world disagree. The Bullet object survives a removal and is used again.
void PhysicsWorld::Impl::PlaceStatic(ColliderRec& c) {
    const bool inWorld = c.object && c.object->getBroadphaseHandle();
    if (c.participating && !inWorld) {
        if (!c.object) {
            c.object = std::make_unique<btCollisionObject>();
            c.object->setUserPointer(&c);
            c.object->setUserIndex(kStaticObject);
        }
        // Set on each entry, because the leaf may have been rebuilt while the object was out.
        c.object->setCollisionShape(c.shape.get());
        // An invalid stamp makes FollowStatic place and scale the object in full. That happens
        // before the object is added, so it enters with the right bounds.
        c.stamp.valid = false;
        c.resized = true;
        FollowStatic(c);
        c.layer = c.collider->gameObject()->layer();
        world.addCollisionObject(c.object.get(), LayerBit(*c.collider), -1);
        // Static objects never need their bounds refreshed by the step (what a static rigid body gets).
        c.object->setActivationState(ISLAND_SLEEPING);
    } else if (!c.participating && inWorld) {
        RemoveStatic(c);
    }
}

void PhysicsWorld::Impl::RemoveStatic(ColliderRec& c) {
    // Bullet clears the broadphase handle here, and a null handle is how the rest of this code
    // knows that the object is out of the world.
    world.removeCollisionObject(c.object.get());
}

// ---------------------------------------------------------------- transforms and shapes

btTransform PhysicsWorld::Impl::ChildTransform(ColliderRec& c, const Pose& body,
                                               const GameObject* bodyObject) {
    const Collider& col = *c.collider;
    const ColliderGeometry g = col.geometry();
    const Transform& t = *col.transform();
    // On the body's own object the collider can't move against the body, so no stamp is needed and
    // the offset is just the scaled centre: scale (2, 1, 1) and centre (1, 0, 0) give (2, 0, 0).
    if (col.gameObject() == bodyObject) {
        ScaleLeaf(c, g, body.scale);
        c.relCenter = body.scale * g.center;
        c.relRotation = Quaternion(1, 0, 0, 0);
    } else {
        const Matrix4x4 m = t.localToWorldMatrix();
        Take(c.stamp, t);
        ScaleLeaf(c, g, t.lossyScale());
        // The conjugate is the inverse for a unit quaternion. It turns the world offset into the
        // body's frame: for an unrotated body at (10, 0, 0), a centre at (12, 1, 0) becomes (2, 1,
        // 0).
        const Quaternion inv = glm::conjugate(body.rotation);
        c.relCenter = inv * (Vector3(m * Vector4(g.center, 1)) - body.position);
        c.relRotation = glm::normalize(inv * t.rotation());
    }
    return physics_detail::ToBt(c.relCenter, c.relRotation);
}

void PhysicsWorld::Impl::UpdateLayout(BodyRec& b, const Pose& p) {
    // Children are changed in place, so their indices hold and the body stays in the world. The
    // `false` puts off the compound's bounds, which are then computed once for all children.
    for (ColliderRec* c : b.children)
        b.compound->updateChildTransform(c->child, ChildTransform(*c, p, b.rb->gameObject()), false);
    b.compound->recalculateLocalAabb();
    b.scale = p.scale;
    b.layoutDirty = false;
    // The inertia follows from the shapes, so a new layout needs it computed again.
    ApplyMass(b);
}

void PhysicsWorld::Impl::FollowBody(BodyRec& b, float dt) {
    btRigidBody& body = *b.body;
    const Transform& t = *b.rb->transform();
    const GameObject* object = b.rb->gameObject();
    Matrix4x4 m;
    // SyncOut stamps what it writes, so a move seen here came from elsewhere, such as a script.
    // `m` is filled in either case, and the code below relies on that.
    const bool moved = physics_detail::Moved(t, b.stamp, m);
    bool layout = b.layoutDirty;
    Pose p;
    if (moved) {
        p = PoseOf(t, m);
        const btTransform bt = physics_detail::ToBt(p.position, p.rotation);
        // A kinematic body keeps its previous place as the start of the move, so that Bullet gives it
        // the velocity with which it pushes; a dynamic body moved by a script jumps there and keeps its
        // velocity.
        body.setWorldTransform(bt);
        if (!b.rb->isKinematic()) {
            body.setInterpolationWorldTransform(bt);
            body.activate(true);
        }
        if (p.scale != b.scale) layout = true;
        Take(b.stamp, t);
    }
    int group = 0;
    for (ColliderRec* c : b.children) {
        const Collider& col = *c->collider;
        group |= LayerBit(col);
        // Once a new layout is due, UpdateLayout recomputes all the children, so checking more of
        // them is wasted work.
        if (layout || col.gameObject() == object) continue;
        Matrix4x4 mc;
        // When the body moves, its child objects move along in world space; the comparison below
        // tells that apart from a real shift against the body.
        if (!physics_detail::Moved(*col.transform(), c->stamp, mc) && !moved) continue;
        // The pose was filled above only if the body moved.
        if (!moved) p = PoseOf(t, m);
        const Quaternion inv = glm::conjugate(p.rotation);
        const ColliderGeometry g = col.geometry();
        if (!Near(c->relCenter, inv * (Vector3(mc * Vector4(g.center, 1)) - p.position)) ||
            !Near(c->relRotation, inv * col.transform()->rotation()) ||
            c->scale != col.transform()->lossyScale())
            layout = true;
        // Stamped even when the layout is kept. relCenter stays what the compound holds, so tiny
        // shifts add up against it: three of 4e-6 make 1.2e-5, which is past the tolerance.
        Take(c->stamp, *col.transform());
    }
    if (layout) {
        if (!moved) p = PoseOf(t, m);
        UpdateLayout(b, p);
    }
    // The step does not refresh the bounds of bodies at rest, so a change made here has to do it.
    if (moved || layout) world.updateSingleAabb(&body);
    if (group != b.group) {
        b.group = group;
        body.getBroadphaseHandle()->m_collisionFilterGroup = group;
    }
    // Only a real step passes dt > 0. Each drag is tested again because the one within the limit
    // is already in Bullet's damping and would otherwise count twice. A drag of 20 over 0.02 s
    // scales the velocity by e^-0.4, about 0.67.
    if (dt > 0 && b.manualDrag && !b.rb->isKinematic() && body.isActive()) {
        const float lin = b.rb->drag(), ang = b.rb->angularDrag();
        if (lin > physics_detail::kBulletDragLimit)
            body.setLinearVelocity(body.getLinearVelocity() * std::exp(-lin * dt));
        if (ang > physics_detail::kBulletDragLimit)
            body.setAngularVelocity(body.getAngularVelocity() * std::exp(-ang * dt));
    }
}

void PhysicsWorld::Impl::FollowStatic(ColliderRec& c) {
    const Collider& col = *c.collider;
    const Transform& t = *col.transform();
    Matrix4x4 m;
    // Moved has to come first in this test: it fills `m`, which a resized collider that has not
    // moved needs as well.
    if (physics_detail::Moved(t, c.stamp, m) || c.resized) {
        const ColliderGeometry g = col.geometry();
        ScaleLeaf(c, g, t.lossyScale());
        c.object->setWorldTransform(physics_detail::ToBt(Vector3(m * Vector4(g.center, 1)), t.rotation()));
        // There is no handle yet when PlaceStatic calls this; adding the object computes its
        // bounds then.
        if (c.object->getBroadphaseHandle()) world.updateSingleAabb(c.object.get());
        Take(c.stamp, t);
        c.resized = false;
    }
    const int layer = col.gameObject()->layer();
    if (layer != c.layer && c.object->getBroadphaseHandle()) {
        c.layer = layer;
        c.object->getBroadphaseHandle()->m_collisionFilterGroup = LayerBit(col);
    }
}

void PhysicsWorld::Impl::SyncIn(float dt) {
    // The order counts. Records must exist before they are checked, the checks decide whether
    // owners are resolved, and owners decide what is static and which bodies are rebuilt.
    // Following comes last, on objects that are already in the world.
    Claim();
    for (auto& b : bodies) CheckBody(*b);
    for (auto& c : colliders) CheckCollider(*c);
    if (ownersDirty) ResolveOwners();
    for (auto& c : colliders)
        if (!c->owner) PlaceStatic(*c);
    for (auto& b : bodies)
        if (b->rebuild) Rebuild(*b);
    for (auto& b : bodies)
        if (b->inWorld) FollowBody(*b, dt);
    for (auto& c : colliders)
        if (!c->owner && c->object && c->object->getBroadphaseHandle()) FollowStatic(*c);
}

void PhysicsWorld::Impl::SyncOut() {
    for (auto& b : bodies) {
        if (!b->inWorld || b->rb->isKinematic()) continue;
        const bool active = b->body->isActive();
        // The second test gives a body one last write after the step in which it falls asleep.
        // After that its transform is left alone and its change counter rests.
        if (active || b->wasActive) {
            Transform& t = *b->rb->transform();
            const btTransform& w = b->body->getWorldTransform();
            t.SetPosition(FromBt(w.getOrigin()));
            t.SetRotation(physics_detail::FromBt(w.getRotation()));
            // Without this stamp, the next FollowBody would take the body's own motion for a move
            // by a script and wake it.
            Take(b->stamp, t);
        }
        b->wasActive = active;
    }
    // Bullet computes bounds before it moves the bodies, so after a step they trail the new
    // transforms.
    aabbsStale = true;
}

void PhysicsWorld::Impl::Step(float dt) {
    SyncIn(dt);
    // One step of exactly dt: no substeps, no interpolation.
    world.stepSimulation(dt, 0, dt);
    SyncOut();
}

// ---------------------------------------------------------------- body settings

btVector3 PhysicsWorld::Impl::Inertia(const BodyRec& b) const {
    // A body without shapes gets a unit inertia, so that it can still turn.
    btVector3 inertia(1, 1, 1);
    if (b.compound->getNumChildShapes() > 0) b.compound->calculateLocalInertia(b.rb->mass(), inertia);
    return inertia;
}

void PhysicsWorld::Impl::ApplyMass(BodyRec& b) {
    btRigidBody& body = *b.body;
    if (b.rb->isKinematic()) {
        body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        body.setMassProps(0, btVector3(0, 0, 0));
        // A kinematic body must not fall asleep, or Bullet would stop deriving its velocity from
        // its moves.
        body.setActivationState(DISABLE_DEACTIVATION);
    } else {
        body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        body.setMassProps(b.rb->mass(), Inertia(b));
        body.updateInertiaTensor();
        // Bullet's setActivationState ignores changes while deactivation is disabled, so a body
        // that turns dynamic has to be forced out of that state before it can ever sleep.
        if (body.getActivationState() == DISABLE_DEACTIVATION) body.forceActivationState(ACTIVE_TAG);
    }
}

void PhysicsWorld::Impl::ApplyDamping(BodyRec& b) {
    // Bullet scales velocity by (1 - d)^dt per step, so d = 1 - e^-drag gives e^(-drag dt) exactly. Past
    // the limit 1 - e^-drag rounds to 1 in single precision; the world applies such drag itself.
    auto damping = [](float drag) {
        // expm1 keeps small drags precise where 1 - e^-drag would lose digits. A drag of 1 gives d
        // = 0.632, and over 0.02 s the velocity keeps 0.368^0.02 = 0.98 of itself.
        return drag > physics_detail::kBulletDragLimit ? 0.0f : static_cast<float>(-std::expm1(-drag));
    };
    b.body->setDamping(damping(b.rb->drag()), damping(b.rb->angularDrag()));
    b.manualDrag = b.rb->drag() > physics_detail::kBulletDragLimit ||
                   b.rb->angularDrag() > physics_detail::kBulletDragLimit;
}

void PhysicsWorld::Impl::ApplyGravity(BodyRec& b) {
    btRigidBody& body = *b.body;
    if (b.rb->useGravity()) {
        // The flag tells Bullet whether it may put the world's gravity on this body by itself, as
        // it does when a body is added.
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(world.getGravity());
    } else {
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    }
}

// The sequence Bullet needs for a body to change between kinematic and dynamic in the world: out, new
// flags and mass, in again. Either way the body starts at rest where its transform is.
void PhysicsWorld::Impl::SwitchKind(BodyRec& b) {
    btRigidBody& body = *b.body;
    const bool inWorld = b.inWorld;
    if (inWorld) world.removeRigidBody(&body);
    ApplyMass(b);
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
    body.clearForces();
    // Otherwise the gap to an older interpolation transform could be read as motion of a body that
    // has just become kinematic.
    body.setInterpolationWorldTransform(body.getWorldTransform());
    if (inWorld) {
        world.addRigidBody(&body, b.group, -1);
        ApplyGravity(b);
        body.activate(true);
    }
}

// ---------------------------------------------------------------- hits

Collider* PhysicsWorld::Impl::ColliderOf(const btCollisionObject* object, int child) const {
    if (!object) return nullptr;
    if (object->getUserIndex() == kStaticObject)
        return static_cast<const ColliderRec*>(object->getUserPointer())->collider;
    if (object->getUserIndex() == kBodyObject) {
        const auto* b = static_cast<const BodyRec*>(object->getUserPointer());
        // `children` runs parallel to the compound. An index out of range, such as -1, ends in
        // null.
        if (child >= 0 && child < static_cast<int>(b->children.size())) return b->children[child]->collider;
    }
    return nullptr;
}

Rigidbody* PhysicsWorld::Impl::BodyOf(const btCollisionObject* object) const {
    if (object && object->getUserIndex() == kBodyObject)
        return static_cast<const BodyRec*>(object->getUserPointer())->rb;
    return nullptr;
}

}  // namespace engine
