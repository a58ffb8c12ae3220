// The callback types through which the shell calls back into its callers, scripts included: a Lua
// function handed to the host becomes one of these (the binding wraps it in a callable that holds
// the function's registry reference). An empty callback is skipped by every caller.
#pragma once

#include <functional>
#include <string>

#include "engine/core/transform.h"
#include "engine/reflect/any.h"

namespace engine {
class GameObject;
class Object;
}  // namespace engine

using ACTION = std::function<void()>;
using ACTION_FLOAT = std::function<void(float scale)>;
using ACTION_BOOL = std::function<void(bool arg)>;
using ACTION_INT = std::function<void(int arg)>;
using ACTION_VECTOR3 = std::function<void(engine::Vector3 arg)>;
using ACTION_STRING = std::function<void(const std::string& arg)>;
using ACTION_GAMEOBJECT = std::function<void(engine::GameObject* go)>;
using ACTION_GAMEOBJECT2 = std::function<void(engine::GameObject* go1, engine::GameObject* go2)>;
using ACTION_STRING_FLOAT = std::function<void(const std::string& name, float process)>;
// Any host object: a number, a string, a boolean, a value type or an engine object (or nothing).
using ACTION_SYSOBJECT = std::function<void(const engine::reflect::Any& sender)>;
// Only an engine object: an asset or a scene object.
using ACTION_ENGINEOBJECT = std::function<void(engine::Object* sender)>;

// Calls `cb` with `args` when it is set; does nothing for an empty callback.
template <class Callback, class... Args>
void InvokeIfSet(const Callback& cb, Args&&... args) {
    if (cb) cb(std::forward<Args>(args)...);
}
