// LevelGen's picking: the pointer turned into a selection with highlight and lift, and a click
// reported on release.
#include <stdexcept>

#include "engine/core/game_object.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "shell/input/base_input.h"
#include "shell/level/level_gen.h"
#include "shell/level/level_obj.h"
#include "shell/level/level_pointer.h"

using engine::GameObject;

void LevelGen::BeginCheck(ACTION_INT onClick) {
    OnClick = std::move(onClick);
}

void LevelGen::EndCheck() {
    OnClick = nullptr;
}

void LevelGen::LateUpdate() {
    Check();
}

void LevelGen::Check() {
    if (!OnClick) return;
    const _BaseInput* pointer = LevelPointer();
    if (!pointer) return;
    if (pointer->Down()) SetSelectGameObject(nullptr);
    if (pointer->Press()) {
        const engine::Camera* camera = engine::Camera::main();
        if (!camera) throw std::logic_error("LevelGen picking needs a main camera");
        const engine::Vector2 at = pointer->mousePosition();
        engine::RaycastHit hit;
        if (!engine::Physics::Raycast(camera->ScreenPointToRay(engine::Vector3(at, 0)), kPickDistance,
                                      layerMask, hit)) {
            SetSelectGameObject(nullptr);
        } else if (engine::Rigidbody* rb = hit.rigidbody.Get();
                   rb && rb->gameObject() != selectGameObject.Get()) {
            // With colliders in a template's children, the pick is the object that carries the body.
            SetSelectGameObject(rb->gameObject());
        }
    }
    if (pointer->Up() && selectGameObject) {
        const LevelObj* obj = selectGameObject->GetComponent<LevelObj>();
        const int id = obj ? obj->ObjId : 0;
        // Let go first, so a waiting object is back under physics before the script hears of it.
        SetSelectGameObject(nullptr);
        if (obj && OnClick) {
            const ACTION_INT report = OnClick;  // the callback may end or replace picking
            report(id);
        }
    }
}

void LevelGen::SetSelectGameObject(GameObject* value) {
    if (GameObject* current = selectGameObject.Get()) {
        if (auto* obj = current->GetComponent<LevelObj>()) {
            obj->ResetMaterial(current);
            if (obj->State() == LevelObjState::WaitSelect)
                if (auto* rb = current->GetComponent<engine::Rigidbody>()) rb->SetIsKinematic(false);
        }
    }
    selectGameObject = value;
    if (!value) return;
    if (auto* obj = value->GetComponent<LevelObj>()) {
        obj->ChangeMaterial(value);
        if (obj->State() == LevelObjState::WaitSelect) {
            if (auto* rb = value->GetComponent<engine::Rigidbody>()) rb->SetIsKinematic(true);
            engine::Transform* t = value->transform();
            t->SetPosition(t->position() + engine::Vector3(0, 0.1f, 0));
        }
    }
}

GameObject* LevelGen::GetFirstPickGameObject(engine::Vector2 position) {
    engine::EventSystem* es = engine::EventSystem::current();
    if (!es) return nullptr;
    uiData_.eventSystem = es;
    uiData_.position = position;
    es->RaycastAll(uiData_, uiHits_);
    return uiHits_.empty() ? nullptr : uiHits_.front().gameObject;
}
