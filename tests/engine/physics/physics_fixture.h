// A real physics world in an engine stepped at its fixed step, with a few builders for test scenes.
#pragma once

#include <cmath>

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace engine::testing_physics {

class PhysicsTest : public ::testing::Test {
protected:
    Engine engine;
    PhysicsWorld world;  // joins `engine` by itself
    Scene* scene = engine.activeScene();

    float step() const { return engine.time().fixedDeltaTime; }
    // Frames of exactly one fixed step each.
    void Steps(int n) {
        for (int i = 0; i < n; ++i) engine.Step(step());
    }
    void Seconds(float s) { Steps(static_cast<int>(std::lround(s / step()))); }

    GameObject* Object(const char* name, const Vector3& at, Transform* parent = nullptr) {
        GameObject* go = scene->CreateGameObject(name);
        if (parent) go->transform()->SetParent(parent, false);
        go->transform()->SetLocalPosition(at);
        return go;
    }
    BoxCollider* Box(GameObject* go, const Vector3& size = Vector3(1)) {
        auto* b = go->AddComponent<BoxCollider>();
        b->SetSize(size);
        return b;
    }
    SphereCollider* Ball(GameObject* go, float radius = 0.5f) {
        auto* s = go->AddComponent<SphereCollider>();
        s->SetRadius(radius);
        return s;
    }
    // A static slab whose top is at y = 0.
    BoxCollider* Floor(float width = 20) {
        return Box(Object("Floor", Vector3(0, -0.5f, 0)), Vector3(width, 1, width));
    }

    static bool Hit(const Ray& ray, RaycastHit& hit, int mask = Physics::kAllLayers, float max = 100) {
        return Physics::Raycast(ray, max, mask, hit);
    }
};

}  // namespace engine::testing_physics
