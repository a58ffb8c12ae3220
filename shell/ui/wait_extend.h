// WaitExtend: the component that runs the delayed callbacks of the object carrying it. Each one is a
// timed sequence that waits a number of seconds of game time and then calls its action; they all stop
// (their actions never run) when the object is destroyed.
#pragma once

#include <functional>

#include "engine/core/behaviour.h"
#include "engine/core/coroutine.h"

class WaitExtend : public engine::Behaviour {
public:
    // Starts a delayed callback and returns the engine's handle of it, which StopCoroutine takes. An
    // empty action ends at once. On an object that is inactive (or being destroyed) nothing starts and
    // the handle is empty, as for any timed sequence there.
    engine::CoHandle WaitForSeconds(float seconds, std::function<void()> action);

private:
    // Waits `seconds` of scaled time (standing still while the time scale is 0), then calls `action`.
    // An action that throws is logged at error level with the exception's type and full text (a script
    // error's traceback included) and goes no further: the other sequences keep running.
    engine::Co _WaitForSeconds(float seconds, std::function<void()> action);
};
