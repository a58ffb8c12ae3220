/*
 * Describes the physics types and queries to the binding layer, so that scripts can use them under
 * `engine`. Registration starts at RegisterEnginePhysics, which brings in the core and render
 * types first, then the body and collider classes, then the queries. At run time a script's cast
 * goes through one of two small wrappers to the static Physics functions and comes back as an
 * owned hit object or as null. The body and collider entries bind straight to the C++ accessors,
 * so range checks and side effects are those of the accessors, not of the binding.
 */
#include "engine/physics/bind/bind_physics.h"

#include <memory>

#include "engine/lua/bind.h"
#include "engine/lua/bind/bind_core.h"
#include "engine/physics/collider.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/bind/bind_render.h"

namespace engine::lua {

namespace {

// A hit as scripts hold it: an object their value owns, whose collider and body are weak handles.
class RaycastHitObject final : public Object {
public:
    // Filled in place by the cast wrappers below, then only read by the property getters.
    // Position, normal and distance are plain copies from the moment of the cast, while collider
    // and rigidbody are resolved through Get() at each read, so the same hit can give an object at
    // one time and nil later.
    RaycastHit hit;
};

// The class table of engine.Physics is all statics.
struct PhysicsTable {};

std::unique_ptr<RaycastHitObject> Raycast(const Ray& ray, float maxDistance, int layerMask) {
    // Allocated before the query so that Physics can write straight into the object scripts will
    // hold; a miss therefore also costs one allocation, freed on the early return.
    auto out = std::make_unique<RaycastHitObject>();
    if (!Physics::Raycast(ray, maxDistance, layerMask, out->hit)) return nullptr;
    return out;
}

// Works as Raycast does, with ownership of the hit passing to the caller. Radius stands before the
// two parameters that have defaults, so a script has to give it: SphereCast(ray, 0.5) runs with
// kInfinity and kDefaultRaycastLayers.
std::unique_ptr<RaycastHitObject> SphereCast(const Ray& ray, float radius, float maxDistance, int layerMask) {
    auto out = std::make_unique<RaycastHitObject>();
    if (!Physics::SphereCast(ray, radius, maxDistance, layerMask, out->hit)) return nullptr;
    return out;
}

// In these chains Doc and Params apply to the entry just before them, so an entry has to move
// together with its texts. RaycastHit's getters are lambdas because the values sit one level down
// in `hit`, and having no setters they are read-only to scripts.
void RegisterQueries() {
    Class<RaycastHitObject, Object>("engine.RaycastHit")
        .Doc(
            "What a ray or sphere cast hit. It keeps its values; the objects it names read nil once "
            "destroyed.")
        .Property("point", [](RaycastHitObject& h) { return h.hit.point; })
        .Doc("Where the ray (or the swept sphere) touched the collider, in world space.")
        .Property("normal", [](RaycastHitObject& h) { return h.hit.normal; })
        .Doc("The surface normal there, unit length.")
        .Property("distance", [](RaycastHitObject& h) { return h.hit.distance; })
        .Doc("Along the ray: to the point, or for a sphere cast to the sphere's centre at the contact.")
        .Property("collider", [](RaycastHitObject& h) { return h.hit.collider.Get(); })
        .Doc("The collider hit.")
        .Property("rigidbody", [](RaycastHitObject& h) { return h.hit.rigidbody.Get(); })
        .Doc("Its rigid body, or nil for a static collider.")
        .Property("transform", [](RaycastHitObject& h) { return h.hit.transform(); })
        .Doc("The rigid body's transform, else the collider's.")
        .Property("gameObject",
                  [](RaycastHitObject& h) -> GameObject* {
                      // Fetched once and tested before use: the transform can be null when the
                      // objects hit are gone, and the script then reads nil instead of the getter
                      // going through a null pointer.
                      Transform* t = h.hit.transform();
                      return t ? t->gameObject() : nullptr;
                  })
        .Doc("The object of that transform.");

    // Fills the last two parameters of the three casts below, so the order must stay distance,
    // then mask, and new parameters belong before them. Raycast(ray, 10) keeps the default mask;
    // Raycast(ray) takes both defaults.
    const auto defaults = reflect::Defaults(Physics::kInfinity, Physics::kDefaultRaycastLayers);
    // Two entries share the name Raycast and differ in their leading arguments, one Ray or two
    // Vector3. Masks combine by bits: layers 0 and 3 give 1 + 8 = 9. The two layer constants have
    // a getter only, so scripts can't assign them as they can gravity.
    Class<PhysicsTable>("engine.Physics")
        .Doc(
            "Queries of the physics world. A layer mask has bit n for layer n (see LayerMask); the default "
            "one "
            "skips layer 2, \"Ignore Raycast\". A query sees the scene as it is at the call.")
        .Static("Raycast", &Raycast, defaults)
        .Params({"ray", "maxDistance", "layerMask"})
        .Doc(
            "The nearest collider the ray enters within maxDistance, or nil (also without a physics world). "
            "A "
            "collider the ray starts inside is not seen.")
        .Static(
            "Raycast",
            [](Vector3 origin, Vector3 direction, float maxDistance, int layerMask) {
                // Calls the three-argument wrapper above, so both script forms share one path for
                // hits and misses.
                return Raycast(Ray(origin, direction), maxDistance, layerMask);
            },
            defaults)
        .Params({"origin", "direction", "maxDistance", "layerMask"})
        .Doc("The same from an origin along a direction.")
        .Static("SphereCast", &SphereCast, defaults)
        .Params({"ray", "radius", "maxDistance", "layerMask"})
        .Doc(
            "The nearest collider that a sphere of radius moved along the ray meets, or nil; colliders it "
            "overlaps where it starts are not seen.")
        .StaticProperty("gravity", &Physics::gravity, &Physics::SetGravity)
        .Doc("The acceleration every body with useGravity gets, in metres per second squared.")
        .StaticProperty("DefaultRaycastLayers", [] { return Physics::kDefaultRaycastLayers; })
        .Doc("Every layer but \"Ignore Raycast\".")
        .StaticProperty("AllLayers", [] { return Physics::kAllLayers; })
        .Doc("Every layer.");
}

void RegisterBodies() {
    // The strings are the names scripts write; changing one breaks scripts even though the C++
    // enumerator stays the same.
    Enum<ForceMode>("engine.ForceMode",
                    {{"Force", ForceMode::Force},
                     {"Acceleration", ForceMode::Acceleration},
                     {"Impulse", ForceMode::Impulse},
                     {"VelocityChange", ForceMode::VelocityChange}},
                    "How AddForce applies its vector: continuously with or without the mass, or at once.");

    // Setters are bound directly, so the limits on mass and drag are enforced in Rigidbody. As an
    // example of the decay, drag 0.5 takes a body from 10 to about 3.7 metres per second in 2
    // seconds, since e^-1 is about 0.37. AddForce called without a mode uses ForceMode::Force.
    Class<Rigidbody, Component>("engine.Rigidbody")
        .Doc(
            "Makes its object move under physics: gravity, forces, collisions. A kinematic body moves only "
            "with "
            "its transform and pushes dynamic ones.")
        .Property("mass", &Rigidbody::mass, &Rigidbody::SetMass)
        .Doc("In kilograms; a host error unless above 0.")
        .Property("isKinematic", &Rigidbody::isKinematic, &Rigidbody::SetIsKinematic)
        .Doc("Switching either way leaves the body at rest where its transform is.")
        .Property("drag", &Rigidbody::drag, &Rigidbody::SetDrag)
        .Doc("Per second: with no other force the speed decays as e^(-drag * t); a host error when negative.")
        .Property("angularDrag", &Rigidbody::angularDrag, &Rigidbody::SetAngularDrag)
        .Doc("The same for the spin.")
        .Property("useGravity", &Rigidbody::useGravity, &Rigidbody::SetUseGravity)
        .Doc("Whether Physics.gravity pulls it.")
        .Property("velocity", &Rigidbody::velocity, &Rigidbody::SetVelocity)
        .Doc("In metres per second, world space; assigning it on a kinematic body does nothing.")
        .Property("angularVelocity", &Rigidbody::angularVelocity, &Rigidbody::SetAngularVelocity)
        .Doc("In radians per second, world space.")
        .Method("AddForce", &Rigidbody::AddForce, reflect::Defaults(ForceMode::Force))
        .Params({"force", "mode"})
        .Doc("Applies a force at the centre of mass, in world space.")
        .Method("IsSleeping", &Rigidbody::IsSleeping)
        .Doc("Whether the body rests until something touches or moves it.")
        .Method("WakeUp", &Rigidbody::WakeUp)
        .Doc("Ends its sleep.")
        .Method("Sleep", &Rigidbody::Sleep)
        .Doc("Puts it to sleep now.");

    // Base of the three shape classes below, which name it as their parent and so don't repeat its
    // entries. attachedRigidbody and bounds have no setter: they follow from the object's place in
    // the hierarchy, its settings and its transform.
    Class<Collider, Component>("engine.Collider")
        .Doc(
            "The shape of an object for the physics world. It belongs to the nearest rigid body on its "
            "object "
            "or above it, or is static without one.")
        .Property("enabled", &Collider::enabled, &Collider::SetEnabled)
        .Doc("A disabled collider takes no part in collisions or queries.")
        .Property("attachedRigidbody", &Collider::attachedRigidbody)
        .Doc("The rigid body it belongs to, or nil when it is static.")
        .Property("bounds", &Collider::bounds)
        .Doc("The world-aligned box around it, as its settings and transform are now.");

    Class<BoxCollider, Collider>("engine.BoxCollider")
        .Doc("A box in the object's space.")
        .Property("center", &BoxCollider::center, &BoxCollider::SetCenter)
        .Doc("The box's centre, in the object's space.")
        .Property("size", &BoxCollider::size, &BoxCollider::SetSize)
        .Doc("Its edge lengths; negative ones count as their magnitude.");

    // With radius 0.5 under a scale of (1, 3, 2), the ball has a world radius of 0.5 * 3 = 1.5; it
    // stays a ball and doesn't stretch into an ellipsoid.
    Class<SphereCollider, Collider>("engine.SphereCollider")
        .Doc("A ball in the object's space; under a non-uniform scale its radius follows the largest factor.")
        .Property("center", &SphereCollider::center, &SphereCollider::SetCenter)
        .Doc("The ball's centre, in the object's space.")
        .Property("radius", &SphereCollider::radius, &SphereCollider::SetRadius)
        .Doc("A negative radius counts as its magnitude.");

    Class<MeshCollider, Collider>("engine.MeshCollider")
        .Doc("The triangles of a mesh, or their convex hull.")
        .Property("sharedMesh", &MeshCollider::sharedMesh, &MeshCollider::SetSharedMesh)
        .Doc("The mesh asset; scripts can clear it with nil.")
        .Property("convex", &MeshCollider::convex, &MeshCollider::SetConvex)
        .Doc(
            "Whether it is the mesh's convex hull (which a rigid body can carry) rather than its triangles.");
}

}  // namespace

// May be called repeatedly. The core and render registrations come before the check and so run on
// each call, which means they have to tolerate repetition themselves. Core comes first because the
// classes here derive from Object and Component.
void RegisterEnginePhysics() {
    RegisterEngineCore();
    RegisterEngineRender();  // MeshCollider names the mesh asset
    // Rigidbody stands for the whole set: once it is in the registry, both functions below are
    // skipped. Registering it anywhere else beforehand would leave the colliders and queries out.
    if (reflect::Registry::Global().Has<Rigidbody>()) return;
    // Bodies go first so that Collider and Rigidbody are described before RaycastHit, whose
    // properties return them.
    RegisterBodies();
    RegisterQueries();
}

}  // namespace engine::lua
