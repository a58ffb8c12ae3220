/*
 * Moves the oldest queued frame into current_, or ages current_ when none is left.
 */
#include "engine/input/scripted_source.h"

#include <utility>

namespace engine {

void ScriptedInputSource::NextFrame() {
    if (script_.empty()) {
        current_.BeginFrame();
        return;
    }
    current_ = std::move(script_.front());
    script_.pop_front();
}

}  // namespace engine
