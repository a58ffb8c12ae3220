// Input: the game's view of pointer and key input for one frame, read through static queries so the
// pointer layer and the script bridge need no handle. It takes one snapshot of its source per frame
// (frame step 2, as a subsystem), so every reader in a frame sees the same state whatever the order.
//
// Beyond copying the raw state it does three things the raw state cannot:
// - a finger that went down and up within one frame is shown as began in that frame and ended in the
//   next, so a quick tap is never lost to a reader that waits for "began";
// - with multi-touch off, only one finger is reported: the first to begin, until it ends (fingers that
//   were already down then are not taken up);
// - the mouse position follows the reported finger while there is one, as on a phone.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/single_instance.h"
#include "engine/core/subsystem.h"
#include "engine/input/input_source.h"

namespace engine {

using Touch = RawTouch;

// The key codes the game asks about.
inline constexpr int kKeyEscape = 27;  // also the Android back key
// The function keys, numbered on from kKeyF1 (the classic SDL numbering): desktop shortcuts.
inline constexpr int kKeyF1 = 282;
inline constexpr int kKeyF3 = kKeyF1 + 2;
inline constexpr int kKeyF5 = kKeyF1 + 4;
inline constexpr int kKeyF12 = kKeyF1 + 11;

class Input final : public Subsystem {
public:
    // Becomes the current input until it is destroyed; one lives at a time
    // (engine/core/single_instance.h).
    explicit Input(std::unique_ptr<InputSource> source);
    ~Input() override;
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    static Input* Current();

    // Swaps the source; the new one is first read at the next frame. Fingers of the old source are
    // forgotten, so nothing carries over between the two.
    void SetSource(std::unique_ptr<InputSource> source);
    InputSource& source() { return *source_; }

    // Frame step 2: advance the source and take this frame's snapshot.
    void Poll() override { NextFrame(); }
    void NextFrame();

    // --- queries on the current input; with none they report nothing pressed, at (0, 0).
    // `button`: 0 primary, 1 secondary, 2 middle; any other number is never pressed.
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButton(int button);
    static bool GetMouseButtonUp(int button);
    // Pixels, origin bottom-left.
    static glm::vec2 mousePosition();
    static int touchCount();
    // Throws std::out_of_range unless 0 <= index < touchCount().
    static Touch GetTouch(int index);
    // The key went down in this frame (held keys do not repeat). Known: kKeyEscape, kKeyF1 to kKeyF12.
    static bool GetKeyDown(int keyCode);
    // Whether the current source's pointer is a finger.
    static bool PointerIsTouch();

    // Process-wide, on by default; the boot sequence switches it off.
    static bool multiTouchEnabled();
    static void SetMultiTouchEnabled(bool on);

private:
    SingleInstance<Input> instance_{this, "an input"};
    std::unique_ptr<InputSource> source_;

    bool down_[RawInput::kButtons] = {};
    bool held_[RawInput::kButtons] = {};
    bool up_[RawInput::kButtons] = {};
    bool escapeDown_ = false;
    std::uint16_t functionKeysDown_ = 0;
    std::vector<Touch> touches_;           // this frame's fingers, one-frame taps split
    std::vector<Touch> deferred_;          // ends of one-frame taps, shown next frame
    std::optional<std::int64_t> primary_;  // the one finger reported with multi-touch off
    int primaryIndex_ = -1;                // its place in touches_ this frame
    glm::vec2 pointer_{0};
    glm::vec2 lastRawMouse_{0};
    bool seenFrame_ = false;
};

}  // namespace engine
