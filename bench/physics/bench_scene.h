// The scene of the physics benchmarks, built twice: through the engine (objects with bodies and
// colliders in a physics world) and straight on Bullet the way the engine's world builds it, so that a
// benchmark can set one against the other on the same bodies. The level benchmarks use it too.
#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace bench_scene {

constexpr float kStep = 0.02f;

// The scene both worlds hold: a floor with four walls, and N bodies in layers of a 10 x 10 grid,
// boxes 0.6 wide and balls 0.3 in radius by turns.
struct Layout {
    struct Wall {
        btVector3 at, size;
    };
    std::vector<Wall> walls{{{0, -0.5f, 0}, {12, 1, 12}},
                            {{5.5f, 2, 0}, {1, 4, 12}},
                            {{-5.5f, 2, 0}, {1, 4, 12}},
                            {{0, 2, 5.5f}, {12, 4, 1}},
                            {{0, 2, -5.5f}, {12, 4, 1}}};
    static btVector3 Body(int i) {
        const int layer = i / 100, cell = i % 100;
        return btVector3(-3.6f + 0.8f * static_cast<float>(cell % 10),
                         1.0f + 0.8f * static_cast<float>(layer),
                         -3.6f + 0.8f * static_cast<float>(cell / 10));
    }
    static bool IsBox(int i) { return i % 2 == 0; }
};

struct EngineScene {
    engine::Engine e;
    engine::PhysicsWorld world;
    explicit EngineScene(int n) {
        for (auto& w : Layout().walls) {
            auto* go = engine::GameObject::Create("Wall");
            go->transform()->SetPosition(engine::Vector3(w.at.x(), w.at.y(), w.at.z()));
            go->AddComponent<engine::BoxCollider>()->SetSize(
                engine::Vector3(w.size.x(), w.size.y(), w.size.z()));
        }
        for (int i = 0; i < n; ++i) {
            auto* go = engine::GameObject::Create("Piece");
            const btVector3 p = Layout::Body(i);
            go->transform()->SetPosition(engine::Vector3(p.x(), p.y(), p.z()));
            if (Layout::IsBox(i))
                go->AddComponent<engine::BoxCollider>()->SetSize(engine::Vector3(0.6f));
            else
                go->AddComponent<engine::SphereCollider>()->SetRadius(0.3f);
            go->AddComponent<engine::Rigidbody>();
            pieces.push_back(go);
        }
    }
    std::vector<engine::GameObject*> pieces;
    void Step() { e.Step(kStep); }
};

// What the engine's world makes of the same scene, written out against Bullet directly.
struct BareScene {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;

    explicit BareScene(int n) {
        world.setGravity(btVector3(0, -9.81f, 0));
        world.setForceUpdateAllAabbs(false);
        for (auto& w : Layout().walls) {
            shapes.push_back(std::make_unique<btBoxShape>(w.size * 0.5f));
            auto o = std::make_unique<btCollisionObject>();
            o->setCollisionShape(shapes.back().get());
            o->setWorldTransform(btTransform(btQuaternion::getIdentity(), w.at));
            world.addCollisionObject(o.get(), 1, -1);
            o->setActivationState(ISLAND_SLEEPING);
            objects.push_back(std::move(o));
        }
        for (int i = 0; i < n; ++i) {
            if (Layout::IsBox(i))
                shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.3f, 0.3f, 0.3f)));
            else
                shapes.push_back(std::make_unique<btSphereShape>(0.3f));
            btCollisionShape* leaf = shapes.back().get();
            auto compound = std::make_unique<btCompoundShape>();
            compound->addChildShape(btTransform::getIdentity(), leaf);
            btVector3 inertia;
            compound->calculateLocalInertia(1, inertia);
            btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, compound.get(), inertia);
            auto b = std::make_unique<btRigidBody>(info);
            b->setSleepingThresholds(0.1f, 0.1f);
            b->setDamping(0, static_cast<float>(-std::expm1(-0.05)));
            b->setWorldTransform(btTransform(btQuaternion::getIdentity(), Layout::Body(i)));
            b->setInterpolationWorldTransform(b->getWorldTransform());
            world.addRigidBody(b.get(), 1, -1);
            shapes.push_back(std::move(compound));
            objects.push_back(std::move(b));
        }
    }
    ~BareScene() {
        for (auto& o : objects) world.removeCollisionObject(o.get());
    }
    void Step() { world.stepSimulation(kStep, 0, kStep); }
};

}  // namespace bench_scene
