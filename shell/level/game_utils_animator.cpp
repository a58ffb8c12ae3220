/*
 * Forwards a trigger name to the Animator found on the object, doing nothing when either is null.
 */
#include "shell/level/game_utils_animator.h"

#include "engine/anim/animator.h"
#include "engine/core/game_object.h"

namespace GameUtils {

void SetAnimatorTrigger(engine::GameObject* gameObject, const std::string& name) {
    if (!gameObject) return;
    if (auto* animator = gameObject->GetComponent<engine::Animator>()) animator->SetTrigger(name);
}

}  // namespace GameUtils
