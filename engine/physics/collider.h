// Collider: the shape of an object for the physics world. A collider joins the nearest rigid body on its
// object or above it in the hierarchy (several colliders of one body make one compound shape); a collider
// with no rigid body above it is static. It takes part while it is enabled and its object is active.
#pragma once

#include <cstdint>
#include <span>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class Rigidbody;

namespace physics_detail {
struct ColliderRec;
struct Access;
}  // namespace physics_detail

// What a collider asks the world to build, in the collider's own object space (before its scale).
struct ColliderGeometry {
    enum class Kind { None, Box, Sphere, ConvexMesh, TriangleMesh };
    Kind kind = Kind::None;
    Vector3 center{0};
    Vector3 size{0};                           // box: full edge lengths
    float radius = 0;                          // sphere
    std::span<const Vector3> points;           // meshes
    std::span<const std::uint32_t> triangles;  // triangle meshes: three indices a triangle
};

class Collider : public Component {
public:
    Collider() = default;
    ~Collider() override;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool on) { enabled_ = on; }

    // The rigid body this collider belongs to: the nearest one on its object or an ancestor that is not
    // being destroyed, or null for a static collider.
    Rigidbody* attachedRigidbody() const;

    // The world-aligned box around the collider, from its own settings and its transform as they are now
    // (also while it is disabled or before the world has seen it).
    virtual Bounds bounds() const = 0;

    virtual ColliderGeometry geometry() const = 0;

    void OnAttached() override;

protected:
    // Size-like settings changed: the world updates the shape in place.
    void Resized() { changes_ |= kResized; }
    // The kind of shape or its source changed: the world builds it anew.
    void Reshaped() { changes_ |= kReshaped; }

private:
    friend struct physics_detail::Access;
    static constexpr std::uint8_t kResized = 1, kReshaped = 2;
    physics_detail::ColliderRec* record_ = nullptr;
    std::uint8_t changes_ = kReshaped;
    bool enabled_ = true;
};

// A box of edge lengths `size` around `center`, in the object's space.
class BoxCollider final : public Collider {
public:
    Vector3 center() const { return center_; }
    void SetCenter(const Vector3& c);
    Vector3 size() const { return size_; }
    // Negative lengths count as their magnitude.
    void SetSize(const Vector3& s);

    Bounds bounds() const override;
    ColliderGeometry geometry() const override;

private:
    Vector3 center_{0, 0, 0};
    Vector3 size_{1, 1, 1};
};

// A ball of `radius` around `center`, in the object's space. Under a non-uniform scale the radius follows
// the largest of the three scale factors.
class SphereCollider final : public Collider {
public:
    Vector3 center() const { return center_; }
    void SetCenter(const Vector3& c);
    float radius() const { return radius_; }
    // A negative radius counts as its magnitude.
    void SetRadius(float r);

    Bounds bounds() const override;
    ColliderGeometry geometry() const override;

private:
    Vector3 center_{0, 0, 0};
    float radius_ = 0.5f;
};

}  // namespace engine
