/*
 * Reports the object under the pointer on release, using a ray from the main camera limited to the
 * layer mask that Awake prepares. The stored callback is also the switch: while it is empty,
 * Update does nothing.
 */
#include "shell/level/main_city_click.h"

#include <stdexcept>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "shell/input/base_input.h"
#include "shell/level/level_pointer.h"

void MainCityClick::BeginCheck(ACTION_GAMEOBJECT onClick) {
    OnClick = std::move(onClick);
}

void MainCityClick::EndCheck() {
    OnClick = nullptr;
}

void MainCityClick::Awake() {
    Instance = this;
    layerMask = static_cast<int>(engine::Engine::Current()->layers().GetMask({"Default"}));
}

void MainCityClick::Update() {
    if (!OnClick) return;
    const _BaseInput* pointer = LevelPointer();
    if (!pointer || !pointer->Up()) return;
    const engine::Camera* camera = engine::Camera::main();
    if (!camera) throw std::logic_error("MainCityClick needs a main camera");
    engine::RaycastHit hit;
    const engine::Ray ray = camera->ScreenPointToRay(engine::Vector3(pointer->mousePosition(), 0));
    if (!engine::Physics::Raycast(ray, kPickDistance, layerMask, hit)) return;
    if (engine::Collider* c = hit.collider.Get()) {
        // The callback may call EndCheck or BeginCheck, which would replace OnClick while it is
        // running, so a copy is called.
        const ACTION_GAMEOBJECT report = OnClick;
        report(c->gameObject());
    }
}
