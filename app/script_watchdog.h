// ScriptWatchdog: a wall-clock limit on a stretch of script work. When the limit passes it asks the
// script environment to stop the script running then (which fails with "interrupted"), so that a test
// caught in a loop ends with a message instead of holding the run for ever. One is armed at a time.
#pragma once

#include <chrono>

namespace engine::lua {
class Env;
}

class ScriptWatchdog {
public:
    // Call on the thread that runs the scripts; the alarm signal is routed to it.
    explicit ScriptWatchdog(engine::lua::Env& env);
    ~ScriptWatchdog();
    ScriptWatchdog(const ScriptWatchdog&) = delete;
    ScriptWatchdog& operator=(const ScriptWatchdog&) = delete;

    // Starts the limit afresh; whole seconds, at least one.
    void Arm(std::chrono::seconds limit);
    // Stops the limit and forgets that it passed.
    void Disarm();
    // The limit has passed since the last Arm.
    bool Expired() const;
};
