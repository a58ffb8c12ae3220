/*
 * Rolls the input state over between frames: one-frame flags are cleared and finished touches
 * dropped, while held buttons, the mouse position and the quit request carry over.
 */
#include "engine/platform/raw_input.h"

#include <algorithm>

namespace engine {

void RawInput::BeginFrame() {
    for (int i = 0; i < kButtons; ++i) mouseDown[i] = mouseUp[i] = false;
    escapeDown = false;
    functionKeysDown = 0;
    enteredBackground = enteredForeground = false;
    std::erase_if(touches, [](const RawTouch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (auto& t : touches) {
        t.phase = TouchPhase::Stationary;
        t.delta = glm::vec2(0);
        t.beganThisFrame = false;
    }
}

}  // namespace engine
