// The play area's volumes: world-aligned boxes, and spheres measured from their object by its local x
// scale alone.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/mesh_collider.h"
#include "shell/level/play_area.h"

namespace {

using engine::Vector3;

TEST(PlayArea, BoxesByWorldBoundsAndSpheresByObjectPositionAndLocalXScale) {
    engine::Engine e;
    engine::Scene* s = e.activeScene();

    // A box turned 45 degrees: its world-aligned bounds reach past its corners' diagonal.
    engine::GameObject* boxGo = s->CreateGameObject("Box");
    boxGo->transform()->SetPosition(Vector3(0, 0, 0));
    boxGo->transform()->SetEulerAngles(Vector3(0, 45, 0));
    auto* box = boxGo->AddComponent<engine::BoxCollider>();
    box->SetSize(Vector3(2, 2, 2));
    box->SetEnabled(false);  // volumes need not take part in the simulation

    // A sphere of radius 1 on an object at x = 10 under a parent scaled 3, itself scaled (2, 0.5, 0.5),
    // with its centre moved off by 3: only the object's position and local x scale count (radius 2).
    engine::GameObject* parent = s->CreateGameObject("Parent");
    parent->transform()->SetLocalScale(Vector3(3));
    engine::GameObject* ballGo = s->CreateGameObject("Ball");
    ballGo->transform()->SetParent(parent->transform(), false);
    ballGo->transform()->SetLocalPosition(Vector3(10.0f / 3, 0, 0));
    ballGo->transform()->SetLocalScale(Vector3(2, 0.5f, 0.5f));
    auto* ball = ballGo->AddComponent<engine::SphereCollider>();
    ball->SetRadius(1);
    ball->SetCenter(Vector3(3, 0, 0));

    auto* mesh = s->CreateGameObject("Mesh")->AddComponent<engine::MeshCollider>();

    const std::vector<engine::Ref<engine::Collider>> area = {engine::Ref<engine::Collider>(), mesh, box,
                                                             ball};
    struct Case {
        Vector3 at;
        bool inside;
    };
    const Case cases[] = {
        {{0, 0, 0}, true},      {{1.4f, 0, 1.3f}, true},  // inside the bounds, outside the turned box
        {{1.5f, 0, 0}, false},  {{0, 1.1f, 0}, false},
        {{11.9f, 0, 0}, true},  {{10, 1.9f, 0}, true},   // y scale plays no part
        {{12.1f, 0, 0}, false}, {{13.5f, 0, 0}, false},  // where the centre offset would put it
        {{10, 0, 2.0f}, false},                          // strictly closer than the radius
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << ", " << c.at.y << ", " << c.at.z);
        EXPECT_EQ(InPlayArea(area, c.at), c.inside);
    }
    EXPECT_FALSE(InPlayArea({}, Vector3(0)));
    e.Destroy(boxGo);
    e.Step(0.02f);
    EXPECT_FALSE(InPlayArea(area, Vector3(0)));  // a volume that is gone holds nothing
}

}  // namespace
