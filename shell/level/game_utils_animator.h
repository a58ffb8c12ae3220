// GameUtils' animator helper for the level objects: the one way they set an animation trigger, so the
// objects work the same with or without an animator on their template.
#pragma once

#include <string>

namespace engine {
class GameObject;
}

namespace GameUtils {

// Sets the named trigger on the object's animator when it has one; an object without an animator
// (or no object) is left alone.
void SetAnimatorTrigger(engine::GameObject* gameObject, const std::string& name);

}  // namespace GameUtils
