/*
 * Answers the three user-interface questions by looking up the current event system on each call
 * and forwarding to it. RaycastAll also converts the engine's hits into the caller's own hit type.
 */
#include "shell/input/event_system_ui.h"

#include "engine/core/game_object.h"
#include "shell/input/default_pointer_ui.h"

EventSystemPointerUi::EventSystemPointerUi() {
    hits_.reserve(25);
}

bool EventSystemPointerUi::IsPointerOverGameObject() {
    engine::EventSystem* es = engine::EventSystem::current();
    return es && es->IsPointerOverGameObject();
}

bool EventSystemPointerUi::HasCurrentSelection() {
    engine::EventSystem* es = engine::EventSystem::current();
    return es && es->currentSelectedGameObject();
}

void EventSystemPointerUi::RaycastAll(const UiPointerData& data, std::vector<UiRaycastHit>& results) {
    // Cleared before the event system is checked, so with none current the caller does not see
    // hits from an earlier call.
    results.clear();
    engine::EventSystem* es = engine::EventSystem::current();
    if (!es) return;
    data_.eventSystem = es;
    data_.position = data.position;
    es->RaycastAll(data_, hits_);
    for (const engine::RaycastResult& h : hits_)
        results.push_back({engine::Ref<engine::GameObject>(h.gameObject)});
}

std::shared_ptr<PointerUi> DefaultPointerUi() {
    return std::make_shared<EventSystemPointerUi>();
}
