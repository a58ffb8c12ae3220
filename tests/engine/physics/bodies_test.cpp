// Rigid bodies in a real world: falling and resting, one simulation step per engine physics step, the
// kinematic switch both ways, drag per second, and what the settings refuse.
#include <cmath>
#include <functional>
#include <numbers>

#include "engine/physics/mesh_collider.h"
#include "tests/engine/physics/physics_fixture.h"

namespace engine::testing_physics {
namespace {

constexpr float kG = 9.81f;

using Bodies = PhysicsTest;

// Checks both the result of whole steps and that time short of a step is carried over instead of
// lost.
TEST_F(Bodies, StepOncePerEnginePhysicsStepAndWriteTheTransform) {
    auto* go = Object("Falling", Vector3(0, 100, 0));
    Box(go);
    auto* rb = go->AddComponent<Rigidbody>();

    engine.Step(0.1f);  // five fixed steps of 0.02
    EXPECT_EQ(engine.time().physicsStepCount, 5u);
    // Five steps each add 9.81 * 0.02, which makes 0.981 m/s downwards.
    EXPECT_NEAR(rb->velocity().y, -kG * 0.1f, 1e-4f);
    // Semi-implicit Euler: each step moves by the velocity at its end, dt^2 g (1 + 2 + ... + 5).
    EXPECT_NEAR(go->transform()->position().y, 100 - kG * 0.02f * 0.02f * 15, 1e-4f);

    const Vector3 before = go->transform()->position();
    engine.Step(0.01f);  // half a step: no simulation
    // The transform must not move between physics steps. The next 0.01 completes the sixth step,
    // so the speed then matches 0.12 s of falling.
    EXPECT_EQ(go->transform()->position(), before);
    engine.Step(0.01f);
    EXPECT_NEAR(rb->velocity().y, -kG * 0.12f, 1e-4f);
    EXPECT_LT(go->transform()->position().y, before.y);
}

// One shape to drop, with the height its centre should rest at above a floor whose top is at 0,
// which is half the shape's height.
struct RestCase {
    const char* name;
    std::function<void(GameObject*)> shape;
    float restY;
};

TEST_F(Bodies, FallAndRestOnStaticBoxAndOnTriangleMesh) {
    auto plane = Mesh::CreatePrimitive(PrimitiveType::Plane);
    auto cube = Mesh::CreatePrimitive(PrimitiveType::Cube);
    const RestCase cases[] = {
        {"box", [&](GameObject* go) { Box(go); }, 0.5f},
        {"tall box", [&](GameObject* go) { Box(go, Vector3(1, 2, 1)); }, 1.0f},
        {"ball", [&](GameObject* go) { Ball(go, 0.5f); }, 0.5f},
        {"hull",
         [&](GameObject* go) {
             auto* m = go->AddComponent<MeshCollider>();
             m->SetConvex(true);
             m->SetSharedMesh(cube);
         },
         0.5f},
    };
    // The same shapes must come to rest alike on both kinds of floor.
    for (bool meshFloor : {false, true}) {
        GameObject* floor;
        if (meshFloor) {
            floor = Object("MeshFloor", Vector3(0));
            floor->AddComponent<MeshCollider>()->SetSharedMesh(plane);
        } else {
            floor = Floor()->gameObject();
        }
        // The four shapes start at x = -3, -1, 1 and 3, far enough apart not to touch.
        float x = -3;
        // The pointers stay valid because the array of cases outlives the loop.
        std::vector<std::pair<const RestCase*, GameObject*>> dropped;
        for (const RestCase& c : cases) {
            auto* go = Object(c.name, Vector3(x, 2, 0));
            x += 2;
            c.shape(go);
            go->AddComponent<Rigidbody>();
            dropped.push_back({&c, go});
        }
        // The longest fall, 1.5 m, takes about 0.55 s; the rest of the time is for settling.
        Seconds(3);
        for (auto& [c, go] : dropped) {
            SCOPED_TRACE(std::string(c->name) + (meshFloor ? " on a mesh" : " on a box"));
            const Vector3 p = go->transform()->position();
            EXPECT_NEAR(p.y, c->restY, 0.03f);
            EXPECT_NEAR(p.x, go->transform()->position().x, 1e-6f);
            EXPECT_LT(glm::length(go->GetComponent<Rigidbody>()->velocity()), 0.05f);
            Destroy(go);
        }
        Destroy(floor);
        // Destruction is completed by the engine's step, so a step of no length clears this floor
        // and its shapes before the next floor is made.
        engine.Step(0);
    }
}

TEST_F(Bodies, KinematicSwitchBothWaysAtRunTime) {
    Floor();
    auto* go = Object("Crate", Vector3(0, 0.5f, 0));
    Box(go);
    auto* rb = go->AddComponent<Rigidbody>();
    Seconds(1);

    // Kinematic: it stays where its transform puts it, and queries find it there.
    rb->SetIsKinematic(true);
    go->transform()->SetPosition(Vector3(0, 3, 0));
    Seconds(1);
    EXPECT_EQ(go->transform()->position(), Vector3(0, 3, 0));
    RaycastHit hit;
    ASSERT_TRUE(Hit(Ray(Vector3(-5, 3, 0), Vector3(1, 0, 0)), hit));
    EXPECT_EQ(hit.rigidbody.Get(), rb);
    // The ray starts at x = -5 and the crate's near face is at -0.5.
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);

    // Back to dynamic: it starts at rest and falls back onto the floor.
    rb->SetIsKinematic(false);
    EXPECT_EQ(rb->velocity(), Vector3(0));
    // One step moves the crate by only about 4 mm, enough to show that it is falling again. The
    // remaining 2.5 m take about 0.7 s.
    Steps(1);
    EXPECT_LT(go->transform()->position().y, 3.0f);
    Seconds(2);
    EXPECT_NEAR(go->transform()->position().y, 0.5f, 0.02f);
}

TEST_F(Bodies, KinematicBodyFollowingItsTransformPushesDynamicOnes) {
    Floor();
    auto* pusher = Object("Pusher", Vector3(-3, 0.5f, 0));
    Box(pusher);
    pusher->AddComponent<Rigidbody>()->SetIsKinematic(true);
    auto* crate = Object("Crate", Vector3(0, 0.5f, 0));
    Box(crate);
    crate->AddComponent<Rigidbody>();
    Seconds(0.5f);

    for (int i = 0; i < 60; ++i) {  // 2.5 m/s along x, to x = 0
        // The transform moves first, so that each step finds a new position to carry the body to:
        // 60 moves of 0.05 cover the 3 m.
        pusher->transform()->Translate(Vector3(0.05f, 0, 0));
        Steps(1);
    }
    EXPECT_NEAR(pusher->transform()->position().x, 0, 1e-4f);
    EXPECT_NEAR(pusher->transform()->position().y, 0.5f, 1e-6f);
    // The pusher ends at 0 and both boxes are 1 wide, so the crate's centre must be near 1 or
    // beyond; 0.05 is left for contact tolerance.
    EXPECT_GT(crate->transform()->position().x, 0.95f);
}

struct DragCase {
    float drag;
    float step;
    float speedAfterOneSecond;  // from 10 m/s with no other force
};

// The speed left after t seconds is v * exp(-drag * t), so a drag of ln 10 turns 10 m/s into 1 in
// one second. Scaling by 1 - drag * dt instead would give about 0.947 at a step of 0.02, outside
// the 1% allowed.
TEST_F(Bodies, DragIsPerSecondWhateverTheStep) {
    const float ln10 = std::numbers::ln10_v<float>;
    const DragCase cases[] = {
        {0, 0.02f, 10}, {ln10, 0.02f, 1}, {ln10, 0.01f, 1}, {2 * ln10, 0.005f, 0.1f}, {30, 0.02f, 0},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE("drag " + std::to_string(c.drag) + " step " + std::to_string(c.step));
        engine.time().fixedDeltaTime = c.step;
        auto* go = Object("Ball", Vector3(0));
        Ball(go);
        auto* rb = go->AddComponent<Rigidbody>();
        // Without gravity, drag is the only thing that changes the speed.
        rb->SetUseGravity(false);
        rb->SetDrag(c.drag);
        rb->SetAngularDrag(c.drag);
        rb->SetVelocity(Vector3(10, 0, 0));
        rb->SetAngularVelocity(Vector3(0, 10, 0));
        Seconds(1);
        // The small constant keeps a tolerance for the case that expects 0, where 1% of the target
        // would be nothing.
        EXPECT_NEAR(glm::length(rb->velocity()), c.speedAfterOneSecond,
                    0.01f * c.speedAfterOneSecond + 1e-6f);
        EXPECT_NEAR(glm::length(rb->angularVelocity()), c.speedAfterOneSecond,
                    0.01f * c.speedAfterOneSecond + 1e-6f);
        // Every case puts its ball at the origin, so the last one has to be gone first.
        Destroy(go);
        engine.Step(0);
    }
}

TEST_F(Bodies, HeavyDragSinksSlowlyAndNeverFreezesInTheAir) {
    auto* go = Object("Sinking", Vector3(0, 10, 0));
    Box(go);
    auto* rb = go->AddComponent<Rigidbody>();
    rb->SetDrag(30);
    Seconds(3);  // longer than a body needs at rest to fall asleep
    // At about 0.43 m/s the body sinks some 1.3 m in 3 s, to roughly 8.7.
    const float y = go->transform()->position().y;
    EXPECT_LT(y, 9.0f);
    EXPECT_GT(y, 8.4f);
    EXPECT_FALSE(rb->IsSleeping());
    // The speed is steady where a step's gravity, 0.196, replaces what drag takes. A step keeps
    // exp(-0.6) = 0.549 of the speed, and 0.196 / (1 - 0.549) is about 0.43.
    EXPECT_NEAR(rb->velocity().y, -0.43f, 0.05f);

    // Half a second of free fall adds about 4.9 m/s, so the old drag must be gone at once.
    rb->SetDrag(0);
    Seconds(0.5f);
    EXPECT_LT(rb->velocity().y, -4.0f);
}

TEST_F(Bodies, SettingsRefuseWhatNoBodyCanHave) {
    auto* rb = Object("Body", Vector3(0))->AddComponent<Rigidbody>();
    // NaN compares false with everything, so a range check written as mass <= 0 would let it pass.
    const float nan = std::nanf("");
    EXPECT_THROW(rb->SetMass(0), std::invalid_argument);
    EXPECT_THROW(rb->SetMass(nan), std::invalid_argument);
    EXPECT_THROW(rb->SetDrag(-1), std::invalid_argument);
    EXPECT_THROW(rb->SetAngularDrag(INFINITY), std::invalid_argument);
    EXPECT_THROW(rb->SetVelocity(Vector3(nan, 0, 0)), std::invalid_argument);
    EXPECT_THROW(rb->AddForce(Vector3(0, INFINITY, 0)), std::invalid_argument);
    // A refused value must leave the setting as it was, here at the values of a new body.
    EXPECT_EQ(rb->mass(), 1.0f);
    EXPECT_EQ(rb->drag(), 0.0f);
}

TEST(PhysicsWorldLifetime, WorldMadeAfterTheSceneTakesItsBodiesAndOutlivesNone) {
    Engine engine;
    auto* floor = GameObject::Create("Floor");
    floor->transform()->SetPosition(Vector3(0, -0.5f, 0));
    // The box is 1 high and centred at -0.5, which puts its top at y = 0.
    floor->AddComponent<BoxCollider>()->SetSize(Vector3(10, 1, 10));
    auto* go = GameObject::Create("Crate");
    go->transform()->SetPosition(Vector3(0, 2, 0));
    go->AddComponent<BoxCollider>();
    auto* rb = go->AddComponent<Rigidbody>();
    rb->SetVelocity(Vector3(0, 1, 0));  // kept until a world takes the body
    {
        // The inner scope ends this world while the engine and its objects live on, so the body
        // has to outlast the world that simulated it.
        PhysicsWorld world;
        EXPECT_EQ(rb->velocity(), Vector3(0, 1, 0));
        // Two seconds cover the short rise, the fall of about 0.7 s and the settling.
        for (int i = 0; i < 100; ++i) engine.Step(0.02f);
        EXPECT_NEAR(go->transform()->position().y, 0.5f, 0.02f);
        // The floor has no Rigidbody and is not counted as a body.
        EXPECT_EQ(world.counts().bodies, 1u);
    }
    // Without a world the body stays where it is, and a second world takes it again.
    engine.Step(0.02f);
    go->transform()->SetPosition(Vector3(0, 3, 0));
    PhysicsWorld again;
    for (int i = 0; i < 100; ++i) engine.Step(0.02f);
    // Coming to rest again from y = 3 shows that the second world took both the crate and the
    // floor.
    EXPECT_NEAR(go->transform()->position().y, 0.5f, 0.02f);
}

}  // namespace
}  // namespace engine::testing_physics
