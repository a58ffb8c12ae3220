// Component: a part attached to one GameObject. Behaviour (behaviour.h) is the component that the
// engine calls at its moments.
#pragma once

#include "engine/core/object.h"

namespace engine {

class GameObject;
class Transform;

class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;

    // Called by the engine right after the component is attached (before Awake).
    virtual void OnAttached() {}
    // Called when the component (or its object) is about to be removed.
    virtual void OnDestroy() {}

private:
    friend class GameObject;
    friend class Engine;
    GameObject* gameObject_ = nullptr;
    bool tornDown_ = false;  // its OnDestroy has run (or is running): the engine is done with it
};

}  // namespace engine
