// Scene and prefab files carry rigid bodies and colliders with their settings, through the same
// registration that scripts see.
#include <cstring>

#include <gtest/gtest.h>

#include "engine/catalog/object_tree.h"
#include "engine/core/engine.h"
#include "engine/physics/bind/bind_physics.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/reflect/registry.h"

namespace engine {
namespace {

using catalog::ObjectTree;

// The sphere sits on a child without a Rigidbody of its own, so the file also covers a compound
// body. The mesh collider is disabled, which must keep it out of that body.
const char* kPrefab = R"({
  "root": {
    "name": "Piece", "position": [0, 5, 0],
    "components": [
      { "type": "Rigidbody", "fields": { "mass": 2.5, "isKinematic": true, "drag": 0.5, "angularDrag": 1,
                                         "useGravity": false } },
      { "type": "BoxCollider", "fields": { "center": [0, 0.5, 0], "size": [1, 2, 3] } },
      { "type": "MeshCollider", "fields": { "sharedMesh": {"asset": "meshes/cube"}, "convex": true,
                                            "enabled": false } }
    ],
    "children": [
      { "name": "Head", "position": [0, 1, 0],
        "components": [ { "type": "SphereCollider", "fields": { "center": [0, 0.25, 0], "radius": 0.75 } } ] }
    ]
  }
})";

TEST(PhysicsFiles, PrefabCarriesBodiesAndCollidersWithTheirSettings) {
    // Registration comes before Build, which is given the global registry to work from.
    lua::RegisterEnginePhysics();
    // The world is declared after the engine and therefore destroyed before it.
    Engine engine;
    PhysicsWorld world;
    auto cube = Mesh::CreatePrimitive(PrimitiveType::Cube);
    // Only the one path used in the prefab resolves; any other gives null.
    const ObjectTree::AssetLookup assets = [&](std::string_view a) -> std::shared_ptr<Object> {
        return a == "meshes/cube" ? cube : nullptr;
    };
    // strlen leaves the terminating zero out of the bytes to parse.
    auto tree = ObjectTree::Parse({reinterpret_cast<const std::uint8_t*>(kPrefab), std::strlen(kPrefab)},
                                  "prefabs/piece.json", ObjectTree::Kind::Prefab);
    auto roots = tree->Build(nullptr, nullptr, reflect::Registry::Global(), assets);
    ASSERT_EQ(roots.size(), 1u);
    GameObject* go = roots[0];

    auto* rb = go->GetComponent<Rigidbody>();
    ASSERT_NE(rb, nullptr);
    // A new body has mass 1 and no drag, so a setting that was skipped on loading would show here.
    // The values are exact in binary, which allows comparing them with ==.
    EXPECT_EQ(rb->mass(), 2.5f);
    EXPECT_TRUE(rb->isKinematic());
    EXPECT_EQ(rb->drag(), 0.5f);
    EXPECT_EQ(rb->angularDrag(), 1.0f);
    EXPECT_FALSE(rb->useGravity());
    auto* box = go->GetComponent<BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->center(), Vector3(0, 0.5f, 0));
    EXPECT_EQ(box->size(), Vector3(1, 2, 3));
    auto* mesh = go->GetComponent<MeshCollider>();
    ASSERT_NE(mesh, nullptr);
    // The collider must hold the very mesh the lookup returned, not an equal one.
    EXPECT_EQ(mesh->sharedMesh(), cube);
    EXPECT_TRUE(mesh->convex());
    EXPECT_FALSE(mesh->enabled());
    auto* head = go->transform()->Find("Head")->gameObject()->GetComponent<SphereCollider>();
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->radius(), 0.75f);
    // The child's collider belongs to the body on its parent.
    EXPECT_EQ(head->attachedRigidbody(), rb);

    // And the world builds what the file says: a kinematic compound of the box and the head's sphere.
    engine.Step(0.02f);
    // Three colliders were loaded, but the disabled mesh does not count, which leaves the box and
    // the sphere.
    EXPECT_EQ(world.counts().bodies, 1u);
    EXPECT_EQ(world.counts().bodyColliders, 2u);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray(Vector3(0, 20, 0), Vector3(0, -1, 0)), 100, Physics::kAllLayers, hit));
    // The box is centred at 5.5 and 2 high, so it ends at 6.5; the sphere reaches 7 and is met
    // first from above.
    EXPECT_EQ(hit.collider.Get(), head);
    EXPECT_NEAR(hit.point.y, 5 + 1 + 0.25f + 0.75f, 1e-3f);
    // The step must leave a kinematic body where the file put it.
    EXPECT_EQ(go->transform()->position(), Vector3(0, 5, 0));

    // Scripts see the same names.
    const auto* t = reflect::Registry::Global().FindByName("Rigidbody");
    ASSERT_NE(t, nullptr);
    // The two velocities are not in the prefab, so only this lookup covers them.
    for (const char* name :
         {"mass", "isKinematic", "drag", "angularDrag", "useGravity", "velocity", "angularVelocity"})
        EXPECT_NE(t->Find(name), nullptr) << name;
}

}  // namespace
}  // namespace engine
