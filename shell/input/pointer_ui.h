// What the input manager needs to know from the user interface to keep presses on buttons and panels
// away from the game world. The event system of the UI toolkit answers it through an adapter; tests
// use ScriptedPointerUi.
#pragma once

#include <vector>

#include "engine/core/object.h"
#include "engine/core/transform.h"

namespace engine {
class GameObject;
}

// The pointer record a UI ray cast is made for.
struct UiPointerData {
    engine::Vector2 position{0, 0};  // screen pixels, origin bottom-left
};

// One UI target under the pointer.
struct UiRaycastHit {
    engine::Ref<engine::GameObject> gameObject;
};

class PointerUi {
public:
    virtual ~PointerUi() = default;

    // Answers for the current event system; with none, the pointer is over nothing, nothing is
    // selected and a ray cast finds nothing.
    virtual bool IsPointerOverGameObject() = 0;
    // The event system has a selected object (a button stays selected after a click).
    virtual bool HasCurrentSelection() = 0;
    // Replaces the contents of `results` by every UI ray-cast target under `data.position`, in the
    // event system's order. The caller reuses `results` every frame: clear it, never shrink it.
    virtual void RaycastAll(const UiPointerData& data, std::vector<UiRaycastHit>& results) = 0;
};
