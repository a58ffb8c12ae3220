/*
 * Folds single SDL events into the RawInput of the current frame. Mouse positions come in window
 * coordinates and finger positions as fractions of the window; both are converted to drawable
 * pixels counted from the bottom left. The one-frame flags are raised here and cleared by
 * RawInput::BeginFrame, so that call has to come before a frame's first event.
 */
#include <algorithm>

#include "engine/platform/sdl_events.h"

namespace engine {
namespace {

int ButtonIndex(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        default:
            return -1;
    }
}

// Finished touches stay in the list until the next BeginFrame, so they are skipped: a finger that
// comes down again under the same id must not revive its old entry.
RawTouch* FindTouch(RawInput& input, SDL_FingerID id) {
    for (auto& t : input.touches)
        if (t.fingerId == id && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) return &t;
    return nullptr;
}

}  // namespace

void ApplySdlEvent(RawInput& input, const SDL_Event& e, int width, int height, float scaleX, float scaleY) {
    // Window rows count from the top; the engine's pixels count from the bottom.
    auto mouseAt = [&](int x, int y) {
        // With height 936 and scale 1, row 0 becomes y = 935 and row 935 becomes y = 0.
        return glm::vec2(float(x) * scaleX, float(height) - 1.0f - float(y) * scaleY);
    };
    auto fingerAt = [&](float x, float y) { return glm::vec2(x * float(width), (1.0f - y) * float(height)); };

    switch (e.type) {
        case SDL_MOUSEMOTION:
            // Touches arrive as touches; their synthetic mouse copies would count every tap twice.
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            input.mousePosition = mouseAt(e.motion.x, e.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            const int b = ButtonIndex(e.button.button);
            input.mousePosition = mouseAt(e.button.x, e.button.y);
            if (b < 0) break;
            // A click that starts and ends within one frame leaves both mouseDown and mouseUp set,
            // with mouseHeld false.
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            (down ? input.mouseDown : input.mouseUp)[b] = true;
            input.mouseHeld[b] = down;
            break;
        }
        case SDL_FINGERDOWN: {
            RawTouch t;
            t.fingerId = e.tfinger.fingerId;
            t.phase = TouchPhase::Began;
            t.position = fingerAt(e.tfinger.x, e.tfinger.y);
            t.beganThisFrame = true;
            input.touches.push_back(t);
            break;
        }
        case SDL_FINGERMOTION:
            if (RawTouch* t = FindTouch(input, e.tfinger.fingerId)) {
                const glm::vec2 p = fingerAt(e.tfinger.x, e.tfinger.y);
                // Several motions can arrive in one frame, so their steps are summed.
                t->delta += p - t->position;
                t->position = p;
                // A touch that moves in its first frame stays Began, so the press is not hidden by
                // the movement.
                if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
            }
            break;
        case SDL_FINGERUP:
            if (RawTouch* t = FindTouch(input, e.tfinger.fingerId)) {
                t->position = fingerAt(e.tfinger.x, e.tfinger.y);
                t->phase = TouchPhase::Ended;
            }
            break;
        case SDL_KEYDOWN:
            if ((e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) && !e.key.repeat)
                input.escapeDown = true;
            // The key codes F1 to F12 are consecutive, so F1 sets bit 0 and F12 bit 11.
            if (e.key.keysym.sym >= SDLK_F1 && e.key.keysym.sym <= SDLK_F12 && !e.key.repeat)
                input.functionKeysDown |= static_cast<std::uint16_t>(1u << (e.key.keysym.sym - SDLK_F1));
            break;
        case SDL_QUIT:
            input.quitRequested = true;
            break;
        case SDL_APP_DIDENTERBACKGROUND:
            input.enteredBackground = true;
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            input.enteredForeground = true;
            break;
        default:
            break;
    }
}

}  // namespace engine
