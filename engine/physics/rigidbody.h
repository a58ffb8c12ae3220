// Rigidbody: makes its object move under physics. The colliders on its object and on its children
// (down to the next rigid body) are its shape. A dynamic body is moved by the simulation, which writes
// its object's position and rotation after every step; a kinematic body follows its transform and
// pushes dynamic bodies out of its way. Every setting may change at run time.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

namespace physics_detail {
struct BodyRec;
struct Access;
}  // namespace physics_detail

enum class ForceMode {
    Force,           // newtons, spread over the next step
    Acceleration,    // metres per second squared, over the next step, whatever the mass
    Impulse,         // newton seconds, at once
    VelocityChange,  // metres per second, at once, whatever the mass
};

class Rigidbody final : public Component {
public:
    Rigidbody() = default;
    ~Rigidbody() override;

    float mass() const { return mass_; }
    // Kilograms; throws std::invalid_argument unless finite and above 0.
    void SetMass(float mass);

    bool isKinematic() const { return kinematic_; }
    // Switching either way leaves the body at rest where its transform is.
    void SetIsKinematic(bool on);

    // Drag is per second, independent of the step length: with no other force the speed decays as
    // e^(-drag * t), so drag 0 keeps it and drag ln(10) = 2.3026 leaves a tenth after one second. Large
    // values (tens) make a body sink slowly through the air. Throw std::invalid_argument when negative.
    float drag() const { return drag_; }
    void SetDrag(float perSecond);
    float angularDrag() const { return angularDrag_; }
    void SetAngularDrag(float perSecond);

    bool useGravity() const { return useGravity_; }
    void SetUseGravity(bool on);

    // Metres per second and radians per second, in world space. Setting them on a kinematic body does
    // nothing: a kinematic body moves only with its transform.
    Vector3 velocity() const;
    void SetVelocity(const Vector3& v);
    Vector3 angularVelocity() const;
    void SetAngularVelocity(const Vector3& w);

    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);

    // A body at rest long enough sleeps until something touches it or a script moves it.
    bool IsSleeping() const;
    void WakeUp();
    void Sleep();

    void OnAttached() override;

private:
    friend struct physics_detail::Access;
    physics_detail::BodyRec* record_ = nullptr;
    float mass_ = 1.0f;
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    bool kinematic_ = false;
    bool useGravity_ = true;
    Vector3 velocity_{0};         // while the world has no body for it
    Vector3 angularVelocity_{0};  // likewise
};

}  // namespace engine
