#include <gtest/gtest.h>

#include "engine/core/engine.h"

using namespace engine;

namespace {
void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST(TransformMath, WorldAndLocalThroughAParent) {
    Engine e;
    GameObject* p = GameObject::Create("p");
    GameObject* c = GameObject::Create("c");
    p->transform()->SetPosition({1, 2, 3});
    p->transform()->SetLocalEulerAngles({0, 90, 0});
    p->transform()->SetLocalScale({2, 2, 2});
    c->transform()->SetParent(p->transform(), false);
    c->transform()->SetLocalPosition({0, 0, 1});
    // Yaw 90 turns forward (+z) to +x; scale 2 doubles the offset.
    ExpectNear(c->transform()->position(), {3, 2, 3});
    ExpectNear(c->transform()->forward(), {1, 0, 0});
    ExpectNear(p->transform()->InverseTransformPoint(c->transform()->position()), {0, 0, 1});

    // Re-parenting with worldPositionStays keeps the world pose.
    c->transform()->SetParent(nullptr, true);
    ExpectNear(c->transform()->position(), {3, 2, 3});
    ExpectNear(c->transform()->localScale(), {2, 2, 2});
    EXPECT_THROW(p->transform()->SetParent(p->transform()), std::invalid_argument);
}

TEST(TransformMath, EulerRoundTripsAndFollowsTheZxyOrder) {
    const Vector3 cases[] = {{0, 0, 0}, {10, 20, 30}, {350, 45, 200}, {80, 170, 10}};
    for (const Vector3& c : cases) {
        Quaternion q = Euler(c);
        Quaternion back = Euler(EulerAngles(q));
        EXPECT_NEAR(std::abs(glm::dot(q, back)), 1.0f, 1e-5f) << c.x << " " << c.y << " " << c.z;
    }
    // Euler(x, y, z) applies z, then x, then y.
    Vector3 v = Euler({90, 90, 0}) * Vector3(0, 0, 1);
    ExpectNear(v, Vector3(0, -1, 0));
    ExpectNear(EulerAngles(Euler({30, 0, 0})), {30, 0, 0});
}

TEST(TransformMath, SiblingOrderAndPathFind) {
    Engine e;
    GameObject* root = GameObject::Create("root");
    for (const char* n : {"a", "b", "c"}) GameObject::Create(n)->transform()->SetParent(root->transform());
    GameObject::Create("deep")->transform()->SetParent(root->transform()->Find("b"));
    EXPECT_EQ(root->transform()->Find("b/deep")->gameObject()->Name(), "deep");
    root->transform()->Find("c")->SetAsFirstSibling();
    EXPECT_EQ(root->transform()->GetChild(0)->gameObject()->Name(), "c");
    EXPECT_EQ(root->transform()->GetChild(2)->gameObject()->Name(), "b");
}
