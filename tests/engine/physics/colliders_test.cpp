// Colliders in a real world: compound bodies from child colliders, the enable switch, colliders and
// bodies destroyed and added at run time, and scale followed.
#include "engine/core/log.h"
#include "engine/physics/mesh_collider.h"
#include "tests/engine/physics/physics_fixture.h"

namespace engine::testing_physics {
namespace {

using Colliders = PhysicsTest;

const Ray kDown(const Vector3& above) {
    return Ray(above, Vector3(0, -1, 0));
}

TEST_F(Colliders, ChildCollidersMakeOneCompoundBodyWithTheParentsRigidbody) {
    Floor();
    auto* crate = Object("Crate", Vector3(0, 3, 0));
    auto* rb = crate->AddComponent<Rigidbody>();
    auto* left = Box(Object("Left", Vector3(-1, 0, 0), crate->transform()));
    auto* right = Box(Object("Right", Vector3(1, 0, 0), crate->transform()));
    Seconds(3);

    // Both halves land level: one body, not two.
    EXPECT_NEAR(crate->transform()->position().y, 0.5f, 0.02f);
    EXPECT_GT(std::fabs(glm::dot(crate->transform()->rotation(), Quaternion(1, 0, 0, 0))), 0.999f);
    EXPECT_EQ(world.counts().bodies, 1u);
    EXPECT_EQ(world.counts().bodyColliders, 2u);
    EXPECT_EQ(right->attachedRigidbody(), rb);
    EXPECT_EQ(left->attachedRigidbody(), rb);

    RaycastHit hit;
    ASSERT_TRUE(Hit(kDown(Vector3(1.2f, 10, 0)), hit));
    EXPECT_EQ(hit.collider.Get(), right);
    EXPECT_EQ(hit.rigidbody.Get(), rb);
    EXPECT_EQ(hit.transform(), crate->transform());
    EXPECT_NEAR(hit.point.y, 1.0f, 0.02f);
    EXPECT_NEAR(hit.distance, 9.0f, 0.02f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
    ASSERT_TRUE(Hit(kDown(Vector3(-1.2f, 10, 0)), hit));
    EXPECT_EQ(hit.collider.Get(), left);
}

TEST_F(Colliders, EnableSwitchAndInactiveObjects) {
    auto* box = Box(Object("Target", Vector3(0, 0, 5)));
    const Ray ray(Vector3(0), Vector3(0, 0, 1));
    RaycastHit hit;
    EXPECT_TRUE(Hit(ray, hit));
    box->SetEnabled(false);
    EXPECT_FALSE(Hit(ray, hit));
    box->SetEnabled(true);
    EXPECT_TRUE(Hit(ray, hit));
    box->gameObject()->SetActive(false);
    EXPECT_FALSE(Hit(ray, hit));
    box->gameObject()->SetActive(true);
    EXPECT_TRUE(Hit(ray, hit));

    // A disabled child leaves its body's shape; a body on a disabled floor falls through it.
    auto* floor = Floor();
    auto* crate = Object("Crate", Vector3(10, 2, 0));
    crate->AddComponent<Rigidbody>();
    auto* a = Box(Object("A", Vector3(0), crate->transform()));
    Box(Object("B", Vector3(0, 1, 0), crate->transform()));
    a->SetEnabled(false);
    Steps(1);
    EXPECT_EQ(world.counts().bodyColliders, 1u);
    a->SetEnabled(true);  // and joins it again when enabled
    Steps(1);
    EXPECT_EQ(world.counts().bodyColliders, 2u);
    a->SetEnabled(false);
    Steps(1);
    floor->SetEnabled(false);
    Seconds(1);
    EXPECT_LT(crate->transform()->position().y, -1.0f);
}

// What a wandering figure does: its rigid body and colliders go, and a sphere takes their place.
TEST_F(Colliders, BodyAndCollidersDestroyedAndAddedAtRunTime) {
    auto* floor = Floor();
    auto* go = Object("Figure", Vector3(0, 0.5f, 0));
    auto* box = Box(go);
    auto* child = Box(Object("Hat", Vector3(0, 1, 0), go->transform()));
    auto* rb = go->AddComponent<Rigidbody>();
    Seconds(1);
    ASSERT_EQ(world.counts().bodyColliders, 2u);

    rb->SetIsKinematic(true);
    Destroy(rb);
    Destroy(box);
    Destroy(child);
    auto* sphere = Ball(go, 0.75f);
    // Marked for destruction is gone for queries already.
    RaycastHit hit;
    ASSERT_TRUE(Hit(kDown(Vector3(0, 10, 0)), hit));
    EXPECT_EQ(hit.collider.Get(), sphere);
    EXPECT_FALSE(hit.rigidbody);
    EXPECT_EQ(sphere->attachedRigidbody(), nullptr);
    engine.Step(step());

    EXPECT_EQ(world.counts().bodies, 0u);
    EXPECT_EQ(world.counts().staticColliders, 2u);  // the floor and the sphere
    const Vector3 at = go->transform()->position();
    Seconds(1);
    EXPECT_EQ(go->transform()->position(), at);  // static now: nothing moves it

    // It walks by its transform; queries find the sphere where it went.
    go->transform()->SetPosition(Vector3(3, 0.5f, 0));
    ASSERT_TRUE(Hit(kDown(Vector3(3, 10, 0)), hit));
    EXPECT_NEAR(hit.point.y, 1.25f, 1e-3f);

    // A body added to it later takes the sphere back into a body.
    auto* again = go->AddComponent<Rigidbody>();
    go->transform()->SetPosition(Vector3(3, 3, 0));
    Seconds(2);
    EXPECT_NEAR(go->transform()->position().y, 0.75f, 0.02f);
    ASSERT_TRUE(Hit(kDown(Vector3(3, 10, 0)), hit));
    EXPECT_EQ(hit.rigidbody.Get(), again);

    // Destroying the whole object mid-frame leaves nothing behind to hit.
    Destroy(go);
    ASSERT_TRUE(Hit(kDown(Vector3(3, 10, 0)), hit));
    EXPECT_EQ(hit.collider.Get(), floor);
    engine.Step(step());
    EXPECT_EQ(world.counts().bodies, 0u);
    EXPECT_EQ(world.counts().staticColliders, 1u);  // the floor
}

TEST_F(Colliders, ImmediateDestructionOfPartOfABody) {
    Floor();
    auto* crate = Object("Crate", Vector3(0, 0.5f, 0));
    crate->AddComponent<Rigidbody>();
    Box(crate);
    auto* top = Box(Object("Top", Vector3(0, 1, 0), crate->transform()));
    Seconds(0.5f);
    engine.DestroyImmediate(top);
    RaycastHit hit;
    ASSERT_TRUE(Hit(kDown(Vector3(0, 10, 0)), hit));
    EXPECT_NEAR(hit.point.y, 1.0f, 0.02f);
    Seconds(0.5f);
    EXPECT_EQ(world.counts().bodyColliders, 1u);
    EXPECT_NEAR(crate->transform()->position().y, 0.5f, 0.02f);
}

TEST_F(Colliders, ScaleIsFollowed) {
    Floor();
    // Bodies rest on their scaled size; a sphere takes the largest factor.
    auto* tall = Object("Tall", Vector3(-2, 3, 0));
    tall->transform()->SetLocalScale(Vector3(1, 2, 1));
    Box(tall);
    tall->AddComponent<Rigidbody>();
    auto* ball = Object("Ball", Vector3(2, 3, 0));
    ball->transform()->SetLocalScale(Vector3(1, 3, 1));
    Ball(ball, 0.5f);
    ball->AddComponent<Rigidbody>();
    // Growing in, as a spawned object does, from a fifth of its size while lying on the floor.
    auto* grow = Object("Grow", Vector3(6, 0.1f, 0));
    grow->transform()->SetLocalScale(Vector3(0.2f));
    Box(grow);
    grow->AddComponent<Rigidbody>();
    Seconds(0.5f);
    EXPECT_NEAR(grow->transform()->position().y, 0.1f, 0.02f);
    for (int i = 1; i <= 50; ++i) {
        grow->transform()->SetLocalScale(Vector3(0.2f + 0.8f * i / 50.0f));
        Steps(1);
    }
    Seconds(2);
    EXPECT_NEAR(tall->transform()->position().y, 1.0f, 0.02f);
    EXPECT_NEAR(ball->transform()->position().y, 1.5f, 0.03f);
    EXPECT_NEAR(grow->transform()->position().y, 0.5f, 0.02f);

    // Static colliders and children of a scaled body: the ray sees the scaled shapes.
    auto* wall = Object("Wall", Vector3(0, 5, 5));
    Box(wall);
    wall->transform()->SetLocalScale(Vector3(1, 1, 4));
    RaycastHit hit;
    ASSERT_TRUE(Hit(Ray(Vector3(0, 5, 0), Vector3(0, 0, 1)), hit));
    EXPECT_NEAR(hit.distance, 3.0f, 1e-3f);

    auto* parent = Object("Parent", Vector3(0, 10, -5));
    parent->AddComponent<Rigidbody>()->SetIsKinematic(true);
    Box(Object("Child", Vector3(1, 0, 0), parent->transform()));
    parent->transform()->SetLocalScale(Vector3(2));  // the child now spans x 1..3 and y 9..11
    ASSERT_TRUE(Hit(kDown(Vector3(2.9f, 20, -5)), hit));
    EXPECT_NEAR(hit.point.y, 11.0f, 1e-3f);
    ASSERT_TRUE(Hit(kDown(Vector3(3.1f, 20, -5)), hit));
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f);  // past the child: the floor
}

TEST_F(Colliders, TriangleMeshOnABodyCollidesAsItsHull) {
    Floor();
    auto* go = Object("Piece", Vector3(0, 2, 0));
    go->AddComponent<MeshCollider>()->SetSharedMesh(Mesh::CreatePrimitive(PrimitiveType::Cube));
    auto* rb = go->AddComponent<Rigidbody>();
    log::Capture log;
    Seconds(2);
    EXPECT_TRUE(log.Contains(log::Level::Warning, "MeshCollider on 'Piece'"));
    EXPECT_NEAR(go->transform()->position().y, 0.5f, 0.03f);

    // Static again, it is its triangles: a ray from inside the cube meets its far side.
    Destroy(rb);
    engine.Step(step());
    RaycastHit hit;
    ASSERT_TRUE(Hit(Ray(go->transform()->position(), go->transform()->right()), hit));
    EXPECT_NEAR(hit.distance, 0.5f, 0.02f);
    EXPECT_EQ(world.counts().staticColliders, 2u);
}

TEST_F(Colliders, BoundsAreWorldAlignedFromTheColliderItself) {
    auto* go = Object("Volume", Vector3(1, 2, 3));
    go->transform()->SetLocalEulerAngles(Vector3(0, 90, 0));
    go->transform()->SetLocalScale(Vector3(2, 1, 1));
    auto* box = Box(go, Vector3(1, 2, 4));
    box->SetCenter(Vector3(0.5f, 0, 0));
    box->SetEnabled(false);  // bounds do not depend on taking part
    const Bounds b = box->bounds();
    // Scaled x: 2 wide centred 1 from the object along its x, which the turn maps onto -z.
    EXPECT_NEAR(b.center.x, 1, 1e-5f);
    EXPECT_NEAR(b.center.z, 2, 1e-5f);
    EXPECT_NEAR(b.size().x, 4, 1e-5f);
    EXPECT_NEAR(b.size().y, 2, 1e-5f);
    EXPECT_NEAR(b.size().z, 2, 1e-5f);

    auto* s = Ball(go, 0.5f);
    EXPECT_NEAR(s->bounds().extents.x, 1.0f, 1e-5f);  // the largest scale factor
    auto* m = go->AddComponent<MeshCollider>();
    EXPECT_EQ(m->bounds().size(), Vector3(0));
    m->SetSharedMesh(Mesh::CreatePrimitive(PrimitiveType::Cube));
    EXPECT_NEAR(m->bounds().size().z, 2, 1e-5f);
}

}  // namespace
}  // namespace engine::testing_physics
