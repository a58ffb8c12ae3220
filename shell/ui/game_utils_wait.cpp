/*
 * Passes delayed callbacks and their cancellation straight to GameObjectExtend, keeping no state
 * and adding no checks, so null objects and old handles are left to it.
 */
#include "shell/ui/game_utils_wait.h"

#include <utility>

#include "shell/ui/game_object_extend.h"

engine::CoHandle GameUtils::WaitForSeconds(engine::GameObject* go, float seconds,
                                           std::function<void()> action) {
    return GameObjectExtend::WaitForSeconds(go, seconds, std::move(action));
}

void GameUtils::StopCoroutine(engine::GameObject* go, engine::CoHandle ie) {
    GameObjectExtend::StopCoroutine(go, ie);
}

void GameUtils::StopAllCoroutines(engine::GameObject* go) {
    GameObjectExtend::StopAllCoroutines(go);
}
