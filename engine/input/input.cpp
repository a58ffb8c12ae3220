/*
 * Takes one snapshot of the source per frame and answers the static queries from it. NextFrame
 * copies buttons and keys, rebuilds the touch list, picks the primary finger and last places the
 * pointer, which depends on both. deferred_ and primary_ carry finger state from one frame to the
 * next. The multi-touch switch is read at query time, while the primary finger is tracked in
 * either mode, so a change takes effect without waiting for a frame.
 */
#include "engine/input/input.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace engine {
namespace {

bool g_multiTouch = true;

// Enough for every finger of a phone; beyond it the lists grow once and keep their room.
constexpr std::size_t kTouchRoom = 10;

bool Finished(const Touch& t) {
    return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
}

bool ValidButton(int b) {
    return b >= 0 && b < RawInput::kButtons;
}

}  // namespace

Input::Input(std::unique_ptr<InputSource> source) : source_(std::move(source)) {
    if (!source_) throw std::invalid_argument("Input needs a source");
    touches_.reserve(kTouchRoom);
    deferred_.reserve(kTouchRoom);
}

Input::~Input() = default;

Input* Input::Current() {
    return SingleInstance<Input>::Current();
}

// The check comes first, so a null source leaves the old one in place. This frame's snapshot stays
// readable; clearing primary_ keeps a new finger with the same id from passing for the old one.
void Input::SetSource(std::unique_ptr<InputSource> source) {
    if (!source) throw std::invalid_argument("Input needs a source");
    source_ = std::move(source);
    deferred_.clear();
    primary_.reset();
}

void Input::NextFrame() {
    source_->NextFrame();
    const RawInput& raw = source_->Frame();

    bool mouseEdge = false;
    for (int i = 0; i < RawInput::kButtons; ++i) {
        down_[i] = raw.mouseDown[i];
        held_[i] = raw.mouseHeld[i];
        up_[i] = raw.mouseUp[i];
        mouseEdge = mouseEdge || down_[i] || up_[i];
    }
    escapeDown_ = raw.escapeDown;
    functionKeysDown_ = raw.functionKeysDown;

    // Taps that began and ended in the last frame end now; they are older than every finger below.
    touches_.clear();
    for (const Touch& t : deferred_) touches_.push_back(t);
    deferred_.clear();
    for (const Touch& t : raw.touches) {
        // If finger 7 goes down and up in frame 10, frame 10 lists it as Began and frame 11 as
        // Ended, with beganThisFrame cleared.
        if (t.beganThisFrame && Finished(t)) {
            deferred_.push_back(t);
            deferred_.back().beganThisFrame = false;
            Touch began = t;
            began.phase = TouchPhase::Began;
            touches_.push_back(began);
        } else {
            touches_.push_back(t);
        }
    }

    primaryIndex_ = -1;
    // The primary is found by id, as its index can change between frames. Say 3 is primary and 5
    // is also down: when 3 lifts it is still reported as Ended, and in the next frame it is
    // missing and primary_ is reset. Finger 5 is not taken up, since its phase is no longer Began.
    if (primary_) {
        for (std::size_t i = 0; i < touches_.size(); ++i)
            if (touches_[i].fingerId == *primary_) primaryIndex_ = static_cast<int>(i);
        if (primaryIndex_ < 0) primary_.reset();
    }
    if (!primary_) {
        for (std::size_t i = 0; i < touches_.size(); ++i)
            if (touches_[i].phase == TouchPhase::Began) {
                primary_ = touches_[i].fingerId;
                primaryIndex_ = static_cast<int>(i);
                break;
            }
    }

    // The pointer goes where the latest activity was: the reported finger, else the mouse when it
    // moved or clicked, so a lifted finger leaves the pointer where it was lifted.
    const bool mouseActive = !seenFrame_ || mouseEdge || raw.mousePosition != lastRawMouse_;
    // Updated even while a finger leads, so mouse movement during a touch does not pull the
    // pointer away after the lift.
    lastRawMouse_ = raw.mousePosition;
    seenFrame_ = true;
    if (touchCount() > 0)
        pointer_ = GetTouch(0).position;
    else if (mouseActive)
        pointer_ = raw.mousePosition;
}

bool Input::GetMouseButtonDown(int button) {
    const Input* in = Current();
    return in && ValidButton(button) && in->down_[button];
}
bool Input::GetMouseButton(int button) {
    const Input* in = Current();
    return in && ValidButton(button) && in->held_[button];
}
bool Input::GetMouseButtonUp(int button) {
    const Input* in = Current();
    return in && ValidButton(button) && in->up_[button];
}

glm::vec2 Input::mousePosition() {
    const Input* in = Current();
    return in ? in->pointer_ : glm::vec2(0);
}

int Input::touchCount() {
    const Input* in = Current();
    if (!in) return 0;
    if (!g_multiTouch) return in->primaryIndex_ >= 0 ? 1 : 0;
    return static_cast<int>(in->touches_.size());
}

// Without a current input touchCount() is 0, so every index throws before Current() is
// dereferenced.
Touch Input::GetTouch(int index) {
    if (index < 0 || index >= touchCount())
        throw std::out_of_range("no touch " + std::to_string(index) + " of " + std::to_string(touchCount()));
    const auto& c = *Current();
    return c.touches_[static_cast<std::size_t>(g_multiTouch ? index : c.primaryIndex_)];
}

bool Input::GetKeyDown(int keyCode) {
    const Input* in = Current();
    if (!in) return false;
    if (keyCode == kKeyEscape) return in->escapeDown_;
    // Bit 0 is F1, so kKeyF5 (286) reads bit 4.
    if (keyCode >= kKeyF1 && keyCode <= kKeyF12) return (in->functionKeysDown_ >> (keyCode - kKeyF1)) & 1u;
    return false;
}

bool Input::PointerIsTouch() {
    const Input* in = Current();
    return in && in->source_->PointerIsTouch();
}

bool Input::multiTouchEnabled() {
    return g_multiTouch;
}
void Input::SetMultiTouchEnabled(bool on) {
    g_multiTouch = on;
}

}  // namespace engine
