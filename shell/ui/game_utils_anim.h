// GameUtils' animation helpers for the scripts and the level objects: a 2D skeleton's animation with a
// completion callback, and an animator's state and triggers. Objects without the component are left
// alone (a skeleton's callback then runs at once, so that whoever waits for it goes on).
#pragma once

#include <string>

#include "shell/script/callbacks.h"

namespace engine {
class GameObject;
}

namespace GameUtils {

// Sets animation `name` on track 0 of the object's skeleton (the user-interface one first, else the
// world one), looping or not, in place of what the track played. `callback` runs each time the new
// entry completes: at the end of every loop of a looping animation. Without a skeleton (or without the
// object) `callback` runs at once.
void PlaySpineAnim(engine::GameObject* gameObject, const std::string& name, bool loop, ACTION callback);

// The object's animator jumps to state `name`; nothing without an animator.
void PlayAnimator(engine::GameObject* go, const std::string& name);
// Sets trigger `name` on the object's animator; nothing without an animator.
void SetAnimatorTrigger(engine::GameObject* go, const std::string& name);

}  // namespace GameUtils
