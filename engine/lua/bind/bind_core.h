// Bindings of the engine core's types: engine.Object, engine.GameObject, engine.Component,
// engine.Behaviour and engine.Transform, the clock (engine.Time) and the layer names (engine.LayerMask).
#pragma once

#include <functional>
#include <optional>
#include <typeindex>

#include "engine/core/math.h"

namespace engine {
class GameObject;
class Object;
class Transform;
}  // namespace engine

namespace engine::lua {

// Registers them once; later calls do nothing. Call before the first environment is created (or
// call Env::Publish afterwards).
void RegisterEngineCore();

// Where engine.Object.Instantiate puts the copy: under `parent` (null: the active scene's root), at a
// world position and rotation when given, else where the original says.
struct Placement {
    Transform* parent = nullptr;
    std::optional<Vector3> position;
    std::optional<Quaternion> rotation;
};

// How engine.Object.Instantiate copies an original of a class that another module defines (a loaded
// prefab, say): `copy` builds the copy and returns its root object, or throws. Originals of a class
// with no instantiator are refused with a host error. Register it with the class.
using Instantiator = std::function<GameObject*(Object& original, const Placement& where)>;
void AddInstantiator(std::type_index type, Instantiator copy);

}  // namespace engine::lua
