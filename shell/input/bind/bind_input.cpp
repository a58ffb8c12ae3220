/*
 * Makes the pointer sources, the event kinds and the input manager available to scripts.
 * Registration runs from the engine core through the enum and the sources to InputManager, whose
 * members use them. Script functions arrive with an identity, which ListenerOf carries into the
 * InputAction, so that a later RemoveEvent can find what AddEvent stored.
 */
#include "shell/input/bind/bind_input.h"

#include <vector>

#include "engine/lua/bind.h"
#include "engine/lua/bind/bind_core.h"
#include "engine/lua/function.h"
#include "shell/input/input_manager.h"

namespace {

using engine::reflect::Identified;

// A listener is the script function it was made from: adding the same function again moves it to the
// end, and removing it with the same function removes it.
InputAction ListenerOf(const Identified<ACTION>& action) {
    // An action without a function becomes an empty InputAction and carries no identity.
    return action.fn ? InputAction(action.fn, action.identity) : InputAction();
}

// The base class comes first because the other two name it as their parent. Its members are
// virtual, so a script reading Down on either source reaches that source's own override, and the
// derived classes need no entries of their own.
void RegisterPointerSources() {
    engine::lua::Class<_BaseInput, engine::Object>("_BaseInput")
        .Doc("The one pointer, read raw each frame: no user-interface filtering, no gestures.")
        .Property("Down", &_BaseInput::Down)
        .Doc("The pointer went down in this frame.")
        .Property("Up", &_BaseInput::Up)
        .Doc("The pointer went up, or was cancelled, in this frame.")
        .Property("Press", &_BaseInput::Press)
        .Doc("The pointer is down now.")
        .Property("mousePosition", &_BaseInput::mousePosition)
        .Doc("Where it is, in screen pixels from the bottom left.")
        .Method("Update", &_BaseInput::Update)
        .Doc("Does nothing.");
    engine::lua::Class<MouseInput, _BaseInput>("MouseInput").Doc("The primary mouse button as the pointer.");
    engine::lua::Class<TouchInput, _BaseInput>("TouchInput")
        .Doc("A single finger as the pointer; any other number of fingers reads as none.");
}

}  // namespace

void RegisterShellInput() {
    engine::lua::RegisterEngineCore();
    // InputManager is registered last, so finding it means the enum and the pointer sources are
    // already in place.
    if (engine::reflect::Registry::Global().Has<InputManager>()) return;

    using E = InputEventEnum;
    // Scripts use these exact spellings, "BegingDrag" included, so changing one breaks the scripts
    // that name it. Eight kinds stand before Max, as many as the slots described for
    // eventDelegate.
    engine::lua::Enum<E>("InputEventEnum",
                         {{"Click", E::Click},
                          {"Down", E::Down},
                          {"Up", E::Up},
                          {"BegingDrag", E::BegingDrag},
                          {"Drag", E::Drag},
                          {"EndDrag", E::EndDrag},
                          {"LongPress", E::LongPress},
                          {"LongPressCancel", E::LongPressCancel},
                          {"Max", E::Max}},
                         "The kinds of pointer event of the input manager.");
    // Must precede InputManager, whose "input" property hands out one of these sources.
    RegisterPointerSources();

    // The "input" property returns a plain pointer, so the manager keeps ownership of its source.
    // AddEvent and RemoveEvent both convert through ListenerOf; if only one did, the identities
    // would no longer match.
    engine::lua::Class<InputManager, engine::Object>("InputManager")
        .Doc(
            "The one pointer turned into click, down, up, drag and long-press events, kept off the user "
            "interface.")
        .Property("input", [](InputManager& m) { return m.input.get(); })
        .Doc("The pointer source, read raw by the picking.")
        .Method("AddEvent", [](InputManager& m, InputEventEnum e,
                               const Identified<ACTION>& action) { m.AddEvent(e, ListenerOf(action)); })
        .Params({"eventEnum", "action"})
        .Doc("Adds action as a listener of the event (or moves it to the end); numbers past 7 are ignored.")
        .Method("RemoveEvent", [](InputManager& m, InputEventEnum e,
                                  const Identified<ACTION>& action) { m.RemoveEvent(e, ListenerOf(action)); })
        .Params({"eventEnum", "action"})
        .Doc("Removes the listener that the same function added.")
        .Method("Update", &InputManager::Update)
        .Doc("The frame's processing; the boot component runs it every frame.")
        .Method("OnApplicationPause", &InputManager::OnApplicationPause)
        .Params({"pause"})
        .Doc("Ends a tracked press when pause is true (no click).")
        .Property("eventDelegate",
                  [](InputManager& m) {
                      // Builds a new vector on each read, so changes to the result do not reach
                      // the manager; listeners go through AddEvent and RemoveEvent.
                      return std::vector<ACTION>(m.eventDelegate.begin(), m.eventDelegate.end());
                  })
        .Doc("Eight empty slots: its length bounds the event numbers.");
}
