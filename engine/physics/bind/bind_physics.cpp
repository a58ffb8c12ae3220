#include "engine/physics/bind/bind_physics.h"

#include "engine/lua/bind.h"
#include "engine/lua/bind/bind_core.h"
#include "engine/physics/collider.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/rigidbody.h"

namespace engine::lua {

void RegisterEnginePhysics() {
    RegisterEngineCore();
    if (reflect::Registry::Global().Has<Rigidbody>()) return;

    Enum<ForceMode>("engine.ForceMode", {{"Force", ForceMode::Force},
                                         {"Acceleration", ForceMode::Acceleration},
                                         {"Impulse", ForceMode::Impulse},
                                         {"VelocityChange", ForceMode::VelocityChange}});

    Class<Rigidbody, Component>("engine.Rigidbody")
        .Property("mass", &Rigidbody::mass, &Rigidbody::SetMass)
        .Property("isKinematic", &Rigidbody::isKinematic, &Rigidbody::SetIsKinematic)
        .Property("drag", &Rigidbody::drag, &Rigidbody::SetDrag)
        .Property("angularDrag", &Rigidbody::angularDrag, &Rigidbody::SetAngularDrag)
        .Property("useGravity", &Rigidbody::useGravity, &Rigidbody::SetUseGravity)
        .Property("velocity", &Rigidbody::velocity, &Rigidbody::SetVelocity)
        .Property("angularVelocity", &Rigidbody::angularVelocity, &Rigidbody::SetAngularVelocity)
        .Method("AddForce", &Rigidbody::AddForce, reflect::Defaults(ForceMode::Force))
        .Method("IsSleeping", &Rigidbody::IsSleeping)
        .Method("WakeUp", &Rigidbody::WakeUp)
        .Method("Sleep", &Rigidbody::Sleep);

    Class<Collider, Component>("engine.Collider")
        .Property("enabled", &Collider::enabled, &Collider::SetEnabled)
        .Property("attachedRigidbody", &Collider::attachedRigidbody)
        .Property("bounds", &Collider::bounds);

    Class<BoxCollider, Collider>("engine.BoxCollider")
        .Property("center", &BoxCollider::center, &BoxCollider::SetCenter)
        .Property("size", &BoxCollider::size, &BoxCollider::SetSize);

    Class<SphereCollider, Collider>("engine.SphereCollider")
        .Property("center", &SphereCollider::center, &SphereCollider::SetCenter)
        .Property("radius", &SphereCollider::radius, &SphereCollider::SetRadius);

    Class<MeshCollider, Collider>("engine.MeshCollider")
        .Property("sharedMesh", &MeshCollider::sharedMesh, &MeshCollider::SetSharedMesh)
        .Property("convex", &MeshCollider::convex, &MeshCollider::SetConvex);
}

}  // namespace engine::lua
