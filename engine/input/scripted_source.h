// A source for tests: plays back frames of raw input exactly as written, one per NextFrame, so a
// test can state what the platform saw in every frame. When the script runs out, the last frame
// carries on as a real device would with no new events: buttons and fingers stay where they were and
// this frame's edges are gone.
#pragma once

#include <cstddef>
#include <deque>

#include "engine/input/input_source.h"

namespace engine {

class ScriptedInputSource final : public InputSource {
public:
    explicit ScriptedInputSource(bool pointerIsTouch = false) : touch_(pointerIsTouch) {}

    // Appends one frame to play.
    void Push(const RawInput& frame) { script_.push_back(frame); }
    std::size_t Pending() const { return script_.size(); }

    void NextFrame() override;
    const RawInput& Frame() const override { return current_; }
    bool PointerIsTouch() const override { return touch_; }

private:
    bool touch_;
    std::deque<RawInput> script_;
    RawInput current_;
};

}  // namespace engine
