/*
 * Runs one pointer press through a state machine, step by step each frame, and reports its stages
 * to listener lists. Update asks the user interface first, then opens a press, advances its hold
 * time and drag, and closes it, so a press can open and close within one call. The fields down,
 * moved and holdtime carry the press between frames. UITest refreshes isUIHandled, which holds
 * back Down, LongPress, drag starts and steps, and Click.
 */
#include "shell/input/input_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/platform/screen.h"
#include "shell/input/default_pointer_ui.h"

namespace {

std::unique_ptr<_BaseInput> PointerSource() {
    if (engine::Input::PointerIsTouch()) return std::make_unique<TouchInput>();
    return std::make_unique<MouseInput>();
}

float UnscaledFrameTime() {
    const engine::Engine* e = engine::Engine::Current();
    return e ? e->time().unscaledDeltaTime : 0.0f;
}

}  // namespace

// Equality looks at identity alone, so adding a listener again drops the stored callback and keeps
// the new one: [A, B] plus A gives [B, A]. A fresh vector is built because a running Fire may
// still be walking the old one.
void InputManager::Listeners::Add(const InputAction& a) {
    auto next = std::make_shared<std::vector<InputAction>>();
    if (list_) {
        next->reserve(list_->size() + 1);
        for (const InputAction& x : *list_)
            if (!(x == a)) next->push_back(x);
    }
    next->push_back(a);
    list_ = std::move(next);
}

void InputManager::Listeners::Remove(const InputAction& a) {
    if (!list_ || std::find(list_->begin(), list_->end(), a) == list_->end()) return;
    auto next = std::make_shared<std::vector<InputAction>>();
    for (const InputAction& x : *list_)
        if (!(x == a)) next->push_back(x);
    if (next->empty())
        list_.reset();
    else
        list_ = std::move(next);
}

void InputManager::Listeners::Fire() const {
    // The local pointer keeps the vector alive when a listener replaces list_ during the walk.
    const auto snapshot = list_;
    if (!snapshot) return;
    for (const InputAction& a : *snapshot) a();
}

InputManager::InputManager() : InputManager(PointerSource(), DefaultPointerUi()) {}

// A null source becomes a plain _BaseInput, because Update calls input without a null check.
InputManager::InputManager(std::unique_ptr<_BaseInput> source, std::shared_ptr<PointerUi> ui)
    : engine::Object("InputManager"),
      input(source ? std::move(source) : std::make_unique<_BaseInput>()),
      ui_(std::move(ui)) {
    results.reserve(25);
}

void InputManager::UITest() {
    // Handled is the starting answer. It is lifted only when there is no user interface, or when
    // the pointer is over nothing, nothing is selected and the ray cast comes back empty.
    isUIHandled = true;
    if (!ui_) {
        isUIHandled = false;
        return;
    }
    // A button stays selected after its click, so world input stays blocked until the selection clears.
    if (ui_->IsPointerOverGameObject() || ui_->HasCurrentSelection()) return;
    if (!data) data.emplace();
    data->position = engine::Input::mousePosition();
    ui_->RaycastAll(*data, results);
    if (results.empty()) isUIHandled = false;
}

void InputManager::Update() {
    UITest();

    if (input->Down() && !down) {
        UITest();
        if (!isUIHandled) {
            holdtime = 0;
            _downDelegate.Fire();
        }
        // A press on the user interface is tracked too, so that its release still reports Up.
        holdtime = 0;
        holdPos = input->mousePosition();
        moved = false;
        down = true;
    }

    if (input->Press() && down) {
        const float before = holdtime;
        holdtime += UnscaledFrameTime();
        if (!moved) {
            // Fires only on the frame that crosses the threshold: 0.65 s plus a 0.1 s frame gives
            // 0.75 and fires, and the next frame starts at 0.75, so it does not repeat.
            if (before < _longPressedTimeThreshold && holdtime >= _longPressedTimeThreshold && !isUIHandled)
                _longPressDelegate.Fire();
            const engine::Vector2 p = input->mousePosition();
            // The tolerance is zero on both axes, so the smallest shift turns the press into a
            // drag until it ends.
            if (std::abs(p.x - holdPos.x) > _tolerance.x || std::abs(p.y - holdPos.y) > _tolerance.y) {
                moved = true;
                if (holdtime >= _longPressedTimeThreshold) _longPressCancelDelegate.Fire();
                if (!isUIHandled) {
                    _dragBeginDelegate.Fire();
                    if (!isUIHandled) _dragingDeletate.Fire();
                }
            }
        } else if (!isUIHandled) {
            _dragingDeletate.Fire();
        }
    }

    const engine::Vector2 p = input->mousePosition();
    const float width = static_cast<float>(engine::Screen::Width());
    const float height = static_cast<float>(engine::Screen::Height());
    // A press also ends at the screen edge or once the user interface takes the pointer. One that
    // begins on a button therefore opens and closes in the same Update, giving Up without Down or
    // Click.
    const bool ends = p.y >= height || p.x >= width || p.y <= 0 || p.x <= 0 || isUIHandled || input->Up();
    if (!ends || !down) return;

    // Cleared before the closing listeners run, so one that throws cannot make the next frame end
    // the same press again.
    down = false;
    if (moved) {
        _dragEndDeletate.Fire();
    } else if (holdtime >= _longPressedTimeThreshold) {
        _longPressCancelDelegate.Fire();
    } else {
        // A Down listener in this same frame may have opened a panel under the pointer, so the
        // answer is renewed before Click.
        UITest();
        if (!isUIHandled) _clickDelegate.Fire();
    }
    _upDelegate.Fire();
}

void InputManager::OnApplicationPause(bool pause) {
    if (!pause) return;
    if (down) {
        if (moved)
            _dragEndDeletate.Fire();
        else if (holdtime >= _longPressedTimeThreshold)
            _longPressCancelDelegate.Fire();
        _upDelegate.Fire();
    }
    down = false;
}

bool InputManager::InBounds(InputEventEnum e) const {
    const auto n = static_cast<std::int32_t>(e);
    // Turns away numbers such as -1 and 8 (Max) before ListFor reaches its switch.
    return n >= 0 && n < static_cast<std::int32_t>(eventDelegate.size()) &&
           n < static_cast<std::int32_t>(InputEventEnum::Max);
}

InputManager::Listeners* InputManager::ListFor(InputEventEnum e) {
    return const_cast<Listeners*>(static_cast<const InputManager*>(this)->ListFor(e));
}

const InputManager::Listeners* InputManager::ListFor(InputEventEnum e) const {
    if (!InBounds(e)) return nullptr;
    switch (e) {
        case InputEventEnum::Click:
            return &_clickDelegate;
        case InputEventEnum::Down:
            return &_downDelegate;
        case InputEventEnum::Up:
            return &_upDelegate;
        case InputEventEnum::BegingDrag:
            return &_dragBeginDelegate;
        case InputEventEnum::Drag:
            return &_dragingDeletate;
        case InputEventEnum::EndDrag:
            return &_dragEndDeletate;
        case InputEventEnum::LongPress:
            return &_longPressDelegate;
        case InputEventEnum::LongPressCancel:
            return &_longPressCancelDelegate;
        default:
            return nullptr;
    }
}

void InputManager::AddEvent(InputEventEnum eventEnum, const InputAction& action) {
    if (!action) return;
    if (Listeners* l = ListFor(eventEnum)) l->Add(action);
}

void InputManager::RemoveEvent(InputEventEnum eventEnum, const InputAction& action) {
    if (Listeners* l = ListFor(eventEnum)) l->Remove(action);
}

std::size_t InputManager::ListenerCount(InputEventEnum eventEnum) const {
    const Listeners* l = ListFor(eventEnum);
    return l ? l->size() : 0;
}
