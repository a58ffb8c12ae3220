/*
 * Holds a body's settings and passes each change on to the simulation body once a record exists.
 * Before that, settings and velocities wait in the fields, while forces are dropped. With a
 * record, velocities are read from the simulation body, since the fields keep only what was last
 * set. Changes that should move a body also wake it.
 */
#include "engine/physics/rigidbody.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/physics/world_impl.h"

namespace engine {

using physics_detail::FromBt;
using physics_detail::Live;
using physics_detail::ToBt;

namespace {

float Checked(float v, const char* what) {
    // NaN fails the finite test; 0 passes, meaning no damping.
    if (!std::isfinite(v) || v < 0)
        throw std::invalid_argument(std::string("Rigidbody.") + what + " must be a number of 0 or more");
    return v;
}

}  // namespace

Rigidbody::~Rigidbody() {
    std::erase(Live().bodies, this);
    ++Live().version;
    if (record_) record_->world->Forget(*record_);
}

void Rigidbody::OnAttached() {
    Live().bodies.push_back(this);
    ++Live().version;
    // Claimed at once, so that velocities and forces given right after attaching are not lost.
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->impl()->Add(*this);
}

void Rigidbody::SetMass(float mass) {
    // Zero is refused because Bullet treats a body of mass 0 as static.
    if (!std::isfinite(mass) || mass <= 0) throw std::invalid_argument("Rigidbody.mass must be above 0");
    mass_ = mass;
    if (record_) record_->world->ApplyMass(*record_);
}

void Rigidbody::SetIsKinematic(bool on) {
    // Setting the same value again must not reach the reset below, which would stop a moving body.
    if (on == kinematic_) return;
    kinematic_ = on;
    velocity_ = angularVelocity_ = Vector3(0);
    if (record_) record_->world->SwitchKind(*record_);
}

void Rigidbody::SetDrag(float perSecond) {
    drag_ = Checked(perSecond, "drag");
    if (record_) record_->world->ApplyDamping(*record_);
}

void Rigidbody::SetAngularDrag(float perSecond) {
    angularDrag_ = Checked(perSecond, "angularDrag");
    if (record_) record_->world->ApplyDamping(*record_);
}

void Rigidbody::SetUseGravity(bool on) {
    useGravity_ = on;
    if (record_) record_->world->ApplyGravity(*record_);
}

Vector3 Rigidbody::velocity() const {
    return record_ ? FromBt(record_->body->getLinearVelocity()) : velocity_;
}

void Rigidbody::SetVelocity(const Vector3& v) {
    physics_detail::RequireFinite(v, "Rigidbody.velocity");
    if (kinematic_) return;
    velocity_ = v;
    // Without a record the stored value is all there is to keep.
    if (!record_) return;
    record_->body->setLinearVelocity(ToBt(v));
    record_->body->activate(true);
}

Vector3 Rigidbody::angularVelocity() const {
    return record_ ? FromBt(record_->body->getAngularVelocity()) : angularVelocity_;
}

void Rigidbody::SetAngularVelocity(const Vector3& w) {
    physics_detail::RequireFinite(w, "Rigidbody.angularVelocity");
    if (kinematic_) return;
    angularVelocity_ = w;
    if (!record_) return;
    record_->body->setAngularVelocity(ToBt(w));
    record_->body->activate(true);
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    physics_detail::RequireFinite(force, "Rigidbody.AddForce's force");
    if (kinematic_ || !record_) return;
    btRigidBody& b = *record_->body;
    switch (mode) {
        case ForceMode::Force:
            b.applyCentralForce(ToBt(force));
            break;
        case ForceMode::Acceleration:
            // Bullet divides a force by the mass, so multiplying first cancels it: acceleration 2
            // on mass 4 applies force 8 and yields 2 again.
            b.applyCentralForce(ToBt(force * mass_));
            break;
        case ForceMode::Impulse:
            b.applyCentralImpulse(ToBt(force));
            break;
        case ForceMode::VelocityChange:
            b.setLinearVelocity(b.getLinearVelocity() + ToBt(force));
            break;
    }
    // Bullet's apply and set calls don't wake a sleeping body, and a sleeping one is not moved by
    // the step.
    b.activate(true);
}

bool Rigidbody::IsSleeping() const {
    // A body outside the simulation doesn't count as asleep.
    return record_ && record_->inWorld && !record_->body->isActive();
}

void Rigidbody::WakeUp() {
    if (record_) record_->body->activate(true);
}

void Rigidbody::Sleep() {
    if (kinematic_ || !record_) return;
    btRigidBody& b = *record_->body;
    // Both velocities are cleared before the state changes, or the body would resume its old
    // motion on waking.
    b.setLinearVelocity(btVector3(0, 0, 0));
    b.setAngularVelocity(btVector3(0, 0, 0));
    b.setActivationState(ISLAND_SLEEPING);
}

}  // namespace engine
