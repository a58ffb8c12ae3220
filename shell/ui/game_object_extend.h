// GameObjectExtend: helpers on scene objects for the scripts and the other helpers: get-or-add of a
// component, and the delayed callbacks of an object (run by its WaitExtend, added on first use).
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

#include "engine/core/coroutine.h"
#include "engine/core/game_object.h"

class GameObjectExtend {
public:
    // The object's T; when it has none, or only ones being destroyed, a new one is added. An object that
    // is being destroyed itself gets nothing new (a component added while its object is taken apart
    // would outlive the teardown): its T is returned even if that is going too, or null when it has
    // none. Throws std::invalid_argument for a null object.
    template <class T>
    static T* GetOrAddCompont(engine::GameObject* go);
    // The same for the registered component class named `type` (as scripts name classes: "WaitExtend",
    // "engine.Image"). Throws std::invalid_argument for a null object and for a name that is no
    // registered component class, or one that cannot be made on its own.
    static engine::Component* GetOrAddCompont(engine::GameObject* go, const std::string& type);

    // Starts a delayed callback on the object's WaitExtend (WaitExtend::WaitForSeconds). An object being
    // destroyed starts none: the handle is empty.
    static engine::CoHandle WaitForSeconds(engine::GameObject* go, float seconds,
                                           std::function<void()> action);
    // Stops that sequence; a handle of one that has ended stops nothing. The object's WaitExtend is added
    // when it has none, as for the other two.
    static void StopCoroutine(engine::GameObject* go, engine::CoHandle ie);
    // Stops every delayed callback of the object.
    static void StopAllCoroutines(engine::GameObject* go);

private:
    static void RequireObject(const engine::GameObject* go, const char* operation) {
        if (!go)
            throw std::invalid_argument(std::string("GameObjectExtend.") + operation +
                                        ": the object is missing");
    }
};

template <class T>
T* GameObjectExtend::GetOrAddCompont(engine::GameObject* go) {
    RequireObject(go, "GetOrAddCompont");
    T* dying = nullptr;
    for (T* c : go->GetComponents<T>()) {
        if (!c->IsMarkedForDestroy()) return c;
        dying = c;
    }
    return go->IsMarkedForDestroy() ? dying : go->AddComponent<T>();
}
