#include "shell/level/game_utils_animator.h"

namespace GameUtils {

void SetAnimatorTrigger(engine::GameObject* gameObject, const std::string& name) {
    // Becomes: the object's Animator, when there is one, gets SetTrigger(name).
    (void)gameObject;
    (void)name;
}

}  // namespace GameUtils
