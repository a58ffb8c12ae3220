/*
 * Enters colliders in the live list when they are attached, takes them out on destruction, and
 * turns box and sphere settings into bounds and build geometry. Setters check a value, store it
 * and raise a change flag; they don't touch the simulation shape themselves. Bounds apply the
 * object's transform at the moment of the call, while geometry stays unscaled.
 */
#include "engine/physics/collider.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/physics/world_impl.h"

namespace engine {

using physics_detail::Live;
using physics_detail::RequireFinite;

namespace physics_detail {
const Vector3& RequireFinite(const Vector3& v, const char* what) {
    // Setters check and assign in one expression, so a throw leaves the old value and the change
    // flags untouched.
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
        throw std::invalid_argument(std::string(what) + " must be finite");
    return v;
}
}  // namespace physics_detail

Collider::~Collider() {
    std::erase(Live().colliders, this);
    ++Live().version;
    // The record names the world that holds it, which spares a lookup of the current one.
    if (record_) record_->world->Forget(*record_);
}

void Collider::OnAttached() {
    Live().colliders.push_back(this);
    ++Live().version;
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->impl()->Add(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
    // The search starts at the collider's own object, so its body wins over a parent's; one marked
    // for destruction is passed over and the climb goes on.
    for (const Transform* t = transform(); t; t = t->parent())
        for (auto& c : t->gameObject()->components())
            if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && !rb->IsMarkedForDestroy()) return rb;
    return nullptr;
}

// ---- BoxCollider

void BoxCollider::SetCenter(const Vector3& c) {
    center_ = RequireFinite(c, "BoxCollider.center");
    Resized();
}

void BoxCollider::SetSize(const Vector3& s) {
    size_ = glm::abs(RequireFinite(s, "BoxCollider.size"));
    Resized();
}

Bounds BoxCollider::bounds() const {
    return Bounds(center_, size_).Transformed(transform()->localToWorldMatrix());
}

ColliderGeometry BoxCollider::geometry() const {
    ColliderGeometry g;
    g.kind = ColliderGeometry::Kind::Box;
    g.center = center_;
    g.size = size_;
    return g;
}

// ---- SphereCollider

void SphereCollider::SetCenter(const Vector3& c) {
    center_ = RequireFinite(c, "SphereCollider.center");
    Resized();
}

void SphereCollider::SetRadius(float r) {
    if (!std::isfinite(r)) throw std::invalid_argument("SphereCollider.radius must be finite");
    radius_ = std::fabs(r);
    Resized();
}

Bounds SphereCollider::bounds() const {
    const Transform& t = *transform();
    const Vector3 s = glm::abs(t.lossyScale());
    Bounds b;
    b.center = t.TransformPoint(center_);
    // Radius 0.5 under scale (1, -3, 2) gives extents of 1.5 on every axis.
    b.extents = Vector3(radius_ * std::max({s.x, s.y, s.z}));
    return b;
}

ColliderGeometry SphereCollider::geometry() const {
    ColliderGeometry g;
    g.kind = ColliderGeometry::Kind::Sphere;
    g.center = center_;
    g.radius = radius_;
    return g;
}

}  // namespace engine
