// Driving asynchronous work from a test to a wall-clock deadline: the test says what one step is (a
// frame, a poll, a short wait) and what it waits for, and the loop around them is written once.
#pragma once

#include <chrono>
#include <functional>

namespace testing_support {

// Runs `step` until `done` holds, checking before every step, and `settle` (a short wait for threads or
// the network to move on) after each step that leaves it unmet. False when `timeout` of wall time
// passes first.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout,
               const std::function<void()>& step, const std::function<void()>& settle = {});

}  // namespace testing_support
