// Ray and sphere casts: the nearest hit on the layers of the mask, layers changed at run time, the sphere
// cast's probe, and queries that cannot hit anything.
#include <cmath>

#include "tests/engine/physics/physics_fixture.h"

namespace engine::testing_physics {
namespace {

using Queries = PhysicsTest;

constexpr int kIgnoreRaycast = 2;
constexpr int Bit(int layer) {
    return 1 << layer;
}

struct MaskCase {
    int mask;
    float maxDistance;
    int expected;  // index of the box hit, -1 for none
};

TEST_F(Queries, RayTakesTheNearestColliderOnTheMasksLayers) {
    // Boxes along +z at 2, 4 and 6 on the layers Default, Ignore Raycast and 8.
    const int layers[] = {0, kIgnoreRaycast, 8};
    BoxCollider* boxes[3];
    for (int i = 0; i < 3; ++i) {
        boxes[i] = Box(Object("Box", Vector3(0, 0, 2.0f + 2 * i)));
        boxes[i]->gameObject()->SetLayer(layers[i]);
    }
    const Ray ray(Vector3(0), Vector3(0, 0, 1));
    const MaskCase cases[] = {
        {Bit(0), 100, 0},
        {Physics::kDefaultRaycastLayers, 100, 0},
        {Bit(kIgnoreRaycast), 100, 1},
        {Bit(8), 100, 2},
        {Bit(kIgnoreRaycast) | Bit(8), 100, 1},
        {Physics::kDefaultRaycastLayers & ~Bit(0), 100, 2},
        {Bit(5), 100, -1},
        {Physics::kAllLayers, 1.4f, -1},
        {Physics::kAllLayers, 1.6f, 0},
        {Physics::kAllLayers, Physics::kInfinity, 0},
    };
    for (const MaskCase& c : cases) {
        SCOPED_TRACE("mask " + std::to_string(c.mask) + " max " + std::to_string(c.maxDistance));
        RaycastHit hit;
        const bool any = Physics::Raycast(ray, c.maxDistance, c.mask, hit);
        ASSERT_EQ(any, c.expected >= 0);
        if (!any) continue;
        EXPECT_EQ(hit.collider.Get(), boxes[c.expected]);
        EXPECT_NEAR(hit.distance, 1.5f + 2 * c.expected, 1e-3f);
        EXPECT_NEAR(hit.point.z, 1.5f + 2 * c.expected, 1e-3f);
        EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
        EXPECT_FALSE(hit.rigidbody);
    }

    // The layer an object is on now is the one that counts.
    boxes[0]->gameObject()->SetLayer(8);
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast(ray, 100, Bit(0), hit));
    ASSERT_TRUE(Physics::Raycast(ray, 100, Bit(8), hit));
    EXPECT_EQ(hit.collider.Get(), boxes[0]);
}

TEST_F(Queries, EachColliderOfACompoundBodyIsOnItsOwnLayer) {
    auto* crate = Object("Crate", Vector3(0));
    auto* rb = crate->AddComponent<Rigidbody>();
    rb->SetUseGravity(false);
    auto* nearPart = Box(Object("Near", Vector3(0, 0, 2), crate->transform()));
    auto* farPart = Box(Object("Far", Vector3(0, 0, 4), crate->transform()));
    farPart->gameObject()->SetLayer(9);
    Steps(1);

    const Ray ray(Vector3(0, 0, -5), Vector3(0, 0, 1));
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(ray, 100, Bit(9), hit));
    EXPECT_EQ(hit.collider.Get(), farPart);
    EXPECT_EQ(hit.rigidbody.Get(), rb);
    EXPECT_NEAR(hit.distance, 8.5f, 1e-3f);

    // Moving the root to another layer changes nothing: its children keep theirs.
    crate->SetLayer(kIgnoreRaycast);
    nearPart->gameObject()->SetLayer(9);
    ASSERT_TRUE(Physics::Raycast(ray, 100, Bit(9), hit));
    EXPECT_EQ(hit.collider.Get(), nearPart);
    EXPECT_FALSE(Physics::Raycast(ray, 100, Bit(0), hit));
    Steps(1);
    ASSERT_TRUE(Physics::Raycast(ray, 100, Bit(9), hit));
    EXPECT_EQ(hit.collider.Get(), nearPart);
}

TEST_F(Queries, SphereCastProbe) {
    Floor();
    auto* wall = Box(Object("Wall", Vector3(0, 0.5f, 5)));
    wall->gameObject()->SetLayer(8);
    // A figure whose own sphere overlaps the floor it stands on, probing ahead with the same sphere.
    auto* figure = Object("Figure", Vector3(0, 0.5f, 0));
    Ball(figure, 0.75f);
    const Ray ahead(figure->transform()->position(), Vector3(0, 0, 1));

    RaycastHit hit;
    ASSERT_TRUE(Physics::SphereCast(ahead, 0.75f, 10, Physics::kAllLayers, hit));
    EXPECT_EQ(hit.collider.Get(), wall);
    EXPECT_NEAR(hit.distance, 4.5f - 0.75f, 2e-3f);
    EXPECT_NEAR(hit.point.z, 4.5f, 2e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);

    EXPECT_FALSE(Physics::SphereCast(ahead, 0.75f, 3.7f, Physics::kAllLayers, hit));
    EXPECT_FALSE(
        Physics::SphereCast(ahead, 0.75f, 10, Bit(0), hit));  // the wall is on 8; the floor is overlapped
    EXPECT_FALSE(Physics::SphereCast(Ray(figure->transform()->position(), Vector3(0, 0, -1)), 0.75f, 10,
                                     Physics::kAllLayers, hit));

    // Moved by its transform, the figure probes from where it is now.
    figure->transform()->SetPosition(Vector3(0, 0.5f, 3));
    ASSERT_TRUE(Physics::SphereCast(Ray(figure->transform()->position(), Vector3(0, 0, 1)), 0.75f, 10,
                                    Physics::kAllLayers, hit));
    EXPECT_NEAR(hit.distance, 1.5f - 0.75f, 2e-3f);

    // Radius 0 is a ray.
    ASSERT_TRUE(Physics::SphereCast(Ray(Vector3(0, 0.5f, -2), Vector3(0, 0, 1)), 0, 20, Bit(8), hit));
    EXPECT_NEAR(hit.distance, 6.5f, 1e-3f);
}

TEST_F(Queries, QueriesThatCannotHitAnything) {
    Box(Object("Box", Vector3(0, 0, 5)));
    const float nan = std::nanf("");
    Ray zero;
    zero.direction = Vector3(0);
    Ray bad;
    bad.origin = Vector3(nan, 0, 0);
    RaycastHit hit;
    hit.distance = 42;
    const Ray good(Vector3(0), Vector3(0, 0, 1));
    EXPECT_FALSE(Physics::Raycast(zero, 10, Physics::kAllLayers, hit));
    EXPECT_FALSE(Physics::Raycast(bad, 10, Physics::kAllLayers, hit));
    EXPECT_FALSE(Physics::Raycast(good, 0, Physics::kAllLayers, hit));
    EXPECT_FALSE(Physics::Raycast(good, -1, Physics::kAllLayers, hit));
    EXPECT_FALSE(Physics::Raycast(good, nan, Physics::kAllLayers, hit));
    EXPECT_FALSE(Physics::SphereCast(good, nan, 10, Physics::kAllLayers, hit));
    EXPECT_FALSE(Physics::SphereCast(zero, 0.5f, 10, Physics::kAllLayers, hit));
    // A ray from inside a collider does not see it.
    EXPECT_FALSE(Physics::Raycast(Ray(Vector3(0, 0, 5), Vector3(0, 0, 1)), 10, Physics::kAllLayers, hit));
    EXPECT_EQ(hit.distance, 42);  // untouched by every miss
}

}  // namespace
}  // namespace engine::testing_physics
