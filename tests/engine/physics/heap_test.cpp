// A level's heap: 33 objects of mixed shapes spawned one per physics step into a bowl, each growing in
// from a fifth of its size while the others land around it, settle without any leaving the bowl.
#include <cmath>
#include <random>
#include <vector>

#include "engine/physics/mesh_collider.h"
#include "tests/engine/physics/physics_fixture.h"

namespace engine::testing_physics {
namespace {

constexpr float kFloorRadius = 3.0f;
constexpr float kWallHeight = 2.5f;
constexpr float kWallTilt = 25.0f;  // degrees, leaning outward

using Heap = PhysicsTest;

// A floor and eight walls leaning outward around it.
void Bowl(Scene& scene) {
    auto* floor = scene.CreateGameObject("Bowl");
    floor->transform()->SetPosition(Vector3(0, -0.25f, 0));
    // The slab is 0.5 thick and centred at -0.25, so its top is y = 0. It reaches 3.5 each way,
    // past the wall feet at 3.15.
    floor->AddComponent<BoxCollider>()->SetSize(Vector3(2 * kFloorRadius + 1, 0.5f, 2 * kFloorRadius + 1));
    for (int k = 0; k < 8; ++k) {
        const float yaw = 45.0f * k;
        auto* wall = scene.CreateGameObject("Wall");
        wall->transform()->SetParent(floor->transform());
        const float tilt = kWallTilt * Deg2Rad, a = yaw * Deg2Rad;
        // Half the wall's lean is added so that its foot, not its centre, sits at 3.15: sin(25°) *
        // 1.25 is about 0.53, so r is about 3.68. The 0.15 is half the wall's thickness and keeps
        // the inner face near radius 3.
        const float r = kFloorRadius + 0.15f + std::sin(tilt) * kWallHeight / 2;
        wall->transform()->SetPosition(
            Vector3(std::sin(a) * r, std::cos(tilt) * kWallHeight / 2, std::cos(a) * r));
        wall->transform()->SetRotation(Euler(Vector3(kWallTilt, yaw, 0)));
        // At the floor an octagon of inner radius 3 needs sides of about 2.49, so walls 3.2 wide
        // overlap at their feet.
        wall->AddComponent<BoxCollider>()->SetSize(Vector3(3.2f, kWallHeight, 0.3f));
    }
}

struct Spawned {
    GameObject* go;
    Vector3 scale;
};

TEST_F(Heap, ThirtyThreeObjectsSettleInTheBowlWithoutLeavingIt) {
    Bowl(*scene);
    // The fixed seed repeats the same heap on one standard library; the distributions' algorithms
    // are the library's own, so another may give other poses.
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> unit(-1, 1);
    std::normal_distribution<float> gauss;
    auto cylinder = Mesh::CreatePrimitive(PrimitiveType::Cylinder);
    const Vector3 anchor(0, 0.6f, 0);

    std::vector<Spawned> heap;
    auto spawn = [&](int i, int n) {
        Vector2 c;
        // Points in the square's corners are drawn again, which spreads the pieces evenly over the
        // unit disc.
        do c = Vector2(unit(rng), unit(rng));
        while (glm::length(c) > 1);
        auto* go = Object("Piece", anchor + Vector3(c.x, (n - i) * 0.05f, c.y));
        go->transform()->SetRotation(
            glm::normalize(Quaternion(gauss(rng), gauss(rng), gauss(rng), gauss(rng))));
        Vector3 scale(1);
        switch (i % 4) {
            case 0:
                Box(go, Vector3(0.6f));
                break;
            case 1:
                Ball(go, 0.3f);
                break;
            case 2: {
                auto* m = go->AddComponent<MeshCollider>();
                m->SetConvex(true);
                m->SetSharedMesh(cylinder);
                scale = Vector3(0.5f, 0.3f, 0.5f);
                break;
            }
            case 3:  // an L of two boxes, a compound body
                // The foot's top and the leg's bottom meet at y = -0.1. As children, both boxes
                // and their offsets follow the parent's scale.
                Box(Object("Foot", Vector3(0, -0.2f, 0), go->transform()), Vector3(0.6f, 0.2f, 0.3f));
                Box(Object("Leg", Vector3(-0.2f, 0.1f, 0), go->transform()), Vector3(0.2f, 0.4f, 0.3f));
                break;
        }
        go->AddComponent<Rigidbody>()->SetMass(0.5f + 0.1f * static_cast<float>(i % 5));
        go->transform()->SetLocalScale(scale * 0.2f);
        heap.push_back({go, scale});
    };

    const int n = 33;
    int spawned = 0;
    for (int stepIndex = 0; stepIndex < 400; ++stepIndex) {
        // Indices run from 32 down to 0 and lower ones start higher: the first piece at y = 0.65,
        // the last at 2.25.
        if (spawned < n) spawn(n - 1 - spawned++, n);  // the last entry first, one per step
        // Growing in over one second, as a spawned object does.
        for (Spawned& s : heap) {
            const Vector3 now = s.go->transform()->localScale();
            // Testing x is enough, since all axes grow by the same fraction of their target; min
            // keeps the last increment from overshooting.
            if (now.x < s.scale.x)
                s.go->transform()->SetLocalScale(glm::min(now + s.scale * 0.8f * step(), s.scale));
        }
        Steps(1);
        for (const Spawned& s : heap) {
            const Vector3 p = s.go->transform()->position();
            ASSERT_GT(p.y, -0.3f) << "through the floor at step " << stepIndex;
            // The limit is the walls' upper rim, 3 + sin(25°) * 2.5, about 4.06. Checking after
            // each step also catches a piece that leaves and comes back.
            ASSERT_LT(glm::length(Vector2(p.x, p.z)),
                      kFloorRadius + std::sin(kWallTilt * Deg2Rad) * kWallHeight)
                << "over the wall at step " << stepIndex;
        }
    }
    for (const Spawned& s : heap) {
        const Vector3 p = s.go->transform()->position();
        auto* rb = s.go->GetComponent<Rigidbody>();
        EXPECT_LT(glm::length(Vector2(p.x, p.z)), kFloorRadius + 0.6f);
        EXPECT_LT(p.y, 2.0f);
        EXPECT_LT(glm::length(rb->velocity()), 0.1f);
    }
    // An L counts as one body despite its two colliders, and the bowl, having no Rigidbody, adds
    // none.
    EXPECT_EQ(world.counts().bodies, static_cast<std::size_t>(n));
}

}  // namespace
}  // namespace engine::testing_physics
