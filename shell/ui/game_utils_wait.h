// GameUtils' delayed callbacks: the same three operations as GameObjectExtend's, for scripts that reach
// them through GameUtils.
#pragma once

#include <functional>

#include "engine/core/coroutine.h"

namespace engine {
class GameObject;
}

namespace GameUtils {

engine::CoHandle WaitForSeconds(engine::GameObject* go, float seconds, std::function<void()> action);
void StopCoroutine(engine::GameObject* go, engine::CoHandle ie);
void StopAllCoroutines(engine::GameObject* go);

}  // namespace GameUtils
