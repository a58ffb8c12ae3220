// The platform's raw pointer and key state for one frame, collected from window events. The input
// module turns it into the game's pointer events; nothing here interprets gestures.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct RawTouch {
    std::int64_t fingerId = 0;
    TouchPhase phase = TouchPhase::Began;
    glm::vec2 position{0};  // pixels, origin bottom-left
    glm::vec2 delta{0};     // pixels moved since the last frame
    // Set for the frame in which the finger went down, so a tap that begins and ends within one frame
    // still shows its press.
    bool beganThisFrame = false;
};

struct RawInput {
    static constexpr int kButtons = 3;  // left, right, middle

    bool mouseDown[kButtons] = {};  // went down this frame
    bool mouseHeld[kButtons] = {};  // is down now
    bool mouseUp[kButtons] = {};    // went up this frame
    glm::vec2 mousePosition{0};     // pixels, origin bottom-left
    // Active touches plus those that ended this frame (they are dropped at the next BeginFrame).
    std::vector<RawTouch> touches;
    bool escapeDown = false;  // the escape (Android back) key went down this frame
    // The function keys F1 to F12 that went down this frame, bit n-1 for Fn: the developer's shortcuts
    // of a desktop run (a phone has none).
    std::uint16_t functionKeysDown = 0;
    bool quitRequested = false;
    // The app went to the background / came back this frame (phones pause the game then).
    bool enteredBackground = false;
    bool enteredForeground = false;

    // Forgets this frame's edges before the next batch of events: ended touches go, moved ones
    // become stationary until they move again.
    void BeginFrame();
};

}  // namespace engine
