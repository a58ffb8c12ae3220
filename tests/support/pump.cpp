/*
 * Alternates a caller's step with its condition against a steady clock, so work already finished
 * succeeds at once, even with a zero timeout, without a step.
 */
#include "tests/support/pump.h"

namespace testing_support {

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout,
               const std::function<void()>& step, const std::function<void()>& settle) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        step();
        if (settle && !done()) settle();
    }
    return true;
}

}  // namespace testing_support
