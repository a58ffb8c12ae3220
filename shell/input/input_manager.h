// InputManager: turns the one pointer into click, down, up, drag and long-press events for the
// scripts' listeners, and keeps pointer activity on the user interface away from the game world.
// Its pointer source `input` is also read raw by the level picking.
//
// One instance, made and owned by the boot sequence; Update() runs once per frame from the first frame.
// It is an engine object so that scripts and other holders keep it by weak handle, which reads as null
// once the owner has freed it.
// Listeners run synchronously inside Update(); one that throws ends that frame's processing (the
// exception goes to the caller), and what was changed before it stays.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "shell/input/base_input.h"
#include "shell/input/input_action.h"
#include "shell/input/input_event.h"
#include "shell/input/pointer_ui.h"
#include "shell/script/callbacks.h"

class InputManager : public engine::Object {
public:
    // The pointer source follows the engine input's pointer (a finger in touch mode and on phones,
    // else the mouse); the user interface is the one of the UI toolkit's current event system.
    InputManager();
    // For tests and tools: a given source and user interface (null: no user interface to hit).
    InputManager(std::unique_ptr<_BaseInput> source, std::shared_ptr<PointerUi> ui);
    InputManager(const InputManager&) = delete;
    InputManager& operator=(const InputManager&) = delete;

    std::unique_ptr<_BaseInput> input;

    // Called by the boot component once per frame.
    void Update();
    // Ends a tracked press when the application is paused (no Click); resuming does nothing.
    void OnApplicationPause(bool pause);

    // Appends `action` to the event's listeners, moving it to the end when it is there already, so it
    // runs once per event and after every listener added before it. Event numbers outside the eight
    // kinds, and empty actions, are ignored.
    void AddEvent(InputEventEnum eventEnum, const InputAction& action);
    void RemoveEvent(InputEventEnum eventEnum, const InputAction& action);

    // Listeners of one kind, for diagnostics and tests; 0 for numbers outside the eight kinds.
    std::size_t ListenerCount(InputEventEnum eventEnum) const;

private:
    // Listeners called in the order added. Firing walks a snapshot, so a listener that adds or removes
    // listeners changes the next firing, not the current one; a change copies the list, a firing does not.
    class Listeners {
    public:
        void Add(const InputAction& a);
        void Remove(const InputAction& a);
        void Fire() const;
        std::size_t size() const { return list_ ? list_->size() : 0; }

    private:
        std::shared_ptr<const std::vector<InputAction>> list_;
    };

    void UITest();
    Listeners* ListFor(InputEventEnum e);
    const Listeners* ListFor(InputEventEnum e) const;
    bool InBounds(InputEventEnum e) const;

    bool isUIHandled = false;
    std::optional<UiPointerData> data;
    std::vector<UiRaycastHit> results;
    float holdtime = 0;
    engine::Vector2 holdPos{0, 0};
    bool moved = false;
    bool down = false;
    static constexpr float _longPressedTimeThreshold = 0.7f;
    static inline const engine::Vector2 _tolerance{0, 0};

    Listeners _dragBeginDelegate;
    Listeners _dragingDeletate;
    Listeners _dragEndDeletate;
    Listeners _longPressDelegate;
    Listeners _longPressCancelDelegate;
    Listeners _clickDelegate;
    Listeners _downDelegate;
    Listeners _upDelegate;

public:
    // Only its length is read: it bounds the event numbers AddEvent and RemoveEvent take.
    std::array<ACTION, static_cast<std::size_t>(InputEventEnum::Max)> eventDelegate{};

private:
    std::shared_ptr<PointerUi> ui_;
};
