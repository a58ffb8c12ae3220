#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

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

namespace {
// World values by walking the parents, as they were computed before there was a cache.
Matrix4x4 WalkedWorld(const Transform* t) {
    return t->parent() ? WalkedWorld(t->parent()) * t->localMatrix() : t->localMatrix();
}
Quaternion WalkedRotation(const Transform* t) {
    return t->parent() ? WalkedRotation(t->parent()) * t->localRotation() : t->localRotation();
}
Vector3 WalkedScale(const Transform* t) {
    return t->parent() ? WalkedScale(t->parent()) * t->localScale() : t->localScale();
}
}  // namespace

// Random edits over a small tree: after each one every cached world value matches a fresh walk.
TEST(TransformCache, WorldValuesFollowEveryKindOfEdit) {
    Engine e;
    std::vector<Transform*> all;
    for (int i = 0; i < 12; ++i) {
        Transform* t = GameObject::Create("n" + std::to_string(i))->transform();
        if (i > 0) t->SetParent(all[static_cast<std::size_t>((i - 1) / 2)], false);
        all.push_back(t);
    }
    Random rnd(7);
    auto pick = [&] { return all[static_cast<std::size_t>(rnd.Range(0, static_cast<int>(all.size())))]; };
    auto vec = [&] { return Vector3(rnd.Range(-3.f, 3.f), rnd.Range(-3.f, 3.f), rnd.Range(-3.f, 3.f)); };
    for (int step = 0; step < 400; ++step) {
        Transform* t = pick();
        switch (step % 9) {
            case 0:
                t->SetLocalPosition(vec());
                break;
            case 1:
                t->SetLocalEulerAngles(vec() * 60.f);
                break;
            case 2:
                t->SetLocalScale(Vector3(rnd.Range(0.5f, 2.f), rnd.Range(0.5f, 2.f), 1.f));
                break;
            case 3:
                t->SetPosition(vec());
                break;
            case 4:
                t->SetRotation(Euler(vec() * 60.f));
                break;
            case 5:
                t->Translate(vec());
                break;
            case 6:
                t->Rotate(vec() * 10.f);
                break;
            case 7:
                t->LookAt(vec() * 5.f);
                break;
            case 8: {
                Transform* p = pick();
                if (p == t || p->IsChildOf(t)) p = nullptr;
                t->SetParent(p, step % 2 == 0);
                break;
            }
        }
        for (Transform* x : all) {
            const Matrix4x4 want = WalkedWorld(x);
            const Matrix4x4 got = x->localToWorldMatrix();
            for (int c = 0; c < 4; ++c)
                for (int r = 0; r < 4; ++r) ASSERT_NEAR(got[c][r], want[c][r], 1e-3f) << "step " << step;
            ExpectNear(x->position(), Vector3(want[3]), 1e-3f);
            ExpectNear(x->InverseTransformPoint(x->position()), {0, 0, 0}, 1e-3f);
            ExpectNear(x->lossyScale(), WalkedScale(x), 1e-3f);
            ASSERT_NEAR(std::abs(glm::dot(x->rotation(), WalkedRotation(x))), 1.0f, 1e-4f) << "step " << step;
        }
    }
}

TEST(TransformCache, TheCounterMovesForItsOwnAndItsAncestorsChangesOnly) {
    Engine e;
    Transform* root = GameObject::Create("root")->transform();
    Transform* mid = GameObject::Create("mid")->transform();
    Transform* leaf = GameObject::Create("leaf")->transform();
    Transform* other = GameObject::Create("other")->transform();
    mid->SetParent(root);
    leaf->SetParent(mid);
    other->SetParent(root);

    auto seen = [&] {
        return std::vector<std::uint32_t>{root->changeCount(), mid->changeCount(), leaf->changeCount(),
                                          other->changeCount()};
    };
    // Which of root, mid, leaf and other show a change after `edit`.
    auto expectMoved = [&](const char* what, const std::function<void()>& edit, std::vector<bool> want) {
        const auto before = seen();
        edit();
        const auto now = seen();
        std::vector<bool> moved;
        for (std::size_t i = 0; i < now.size(); ++i) moved.push_back(now[i] != before[i]);
        EXPECT_EQ(moved, want) << what;
    };
    expectMoved("leaf moves", [&] { leaf->SetLocalPosition({1, 0, 0}); }, {false, false, true, false});
    expectMoved("mid turns", [&] { mid->Rotate({0, 30, 0}); }, {false, true, true, false});
    expectMoved("root scales", [&] { root->SetLocalScale({2, 2, 2}); }, {true, true, true, true});
    expectMoved("same value again", [&] { root->SetLocalScale({2, 2, 2}); }, {false, false, false, false});
    expectMoved("sibling moves", [&] { other->Translate({0, 1, 0}); }, {false, false, false, true});
    expectMoved("leaf gets a new parent", [&] { leaf->SetParent(other, false); },
                {false, false, true, false});
    expectMoved("reads only", [&] { (void)leaf->position(), (void)mid->localToWorldMatrix(); },
                {false, false, false, false});

    // Two changes above a leaf whose counter is read in between but whose position is not: each
    // change must still show.
    std::uint32_t last = leaf->changeCount();
    other->SetLocalPosition({5, 0, 0});
    EXPECT_NE(leaf->changeCount(), last);
    last = leaf->changeCount();
    root->SetLocalPosition({0, 5, 0});
    root->SetLocalPosition({0, 6, 0});  // the subtree is already stale: the walk stops at once
    EXPECT_NE(leaf->changeCount(), last);
    ExpectNear(leaf->position(), Vector3(WalkedWorld(leaf)[3]));
}
