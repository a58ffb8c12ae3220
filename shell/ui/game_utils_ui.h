// GameUtils' presentation helper for the scripts: start a model preview on any UI object that
// carries a Show3DImage.
#pragma once

#include <string>

namespace engine {
class GameObject;
}

namespace GameUtils {

// Calls ShowModel(path, isShadow) on the object's Show3DImage; an object without one (or none at
// all) is left alone.
void Show3DImage(engine::GameObject* gameObject, const std::string& path, bool isShadow);

}  // namespace GameUtils
