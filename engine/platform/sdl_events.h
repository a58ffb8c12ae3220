// The raw SDL event stream of a window, for engine modules that need more than RawInput (the input
// module, the log console). Shell code never includes this header.
#pragma once

#include <functional>
#include <span>

#include <SDL.h>

#include "engine/platform/raw_input.h"
#include "engine/platform/window.h"

namespace engine {

using SdlEventListener = std::function<void(const SDL_Event&)>;

// Listeners run inside Window::PollEvents, in registration order. Returns an id for removal.
int AddSdlEventListener(Window& window, SdlEventListener listener);
void RemoveSdlEventListener(Window& window, int id);

// The events drained by the latest PollEvents call.
std::span<const SDL_Event> FrameEvents(const Window& window);

// Folds one event into the raw state; `width` and `height` are the drawable size, `scaleX/Y` the
// drawable-to-window pixel ratio (mouse events come in window coordinates).
void ApplySdlEvent(RawInput& input, const SDL_Event& event, int width, int height, float scaleX = 1,
                   float scaleY = 1);

}  // namespace engine
