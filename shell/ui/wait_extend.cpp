/*
 * Hands an action to a coroutine that waits, then calls it.
 */
#include "shell/ui/wait_extend.h"

#include <exception>
#include <utility>

#include "engine/core/errors.h"
#include "engine/core/log.h"

engine::CoHandle WaitExtend::WaitForSeconds(float seconds, std::function<void()> action) {
    return StartCoroutine(_WaitForSeconds(seconds, std::move(action)));
}

// Parameters are taken by value so that the coroutine frame keeps them alive across the wait.
engine::Co WaitExtend::_WaitForSeconds(float seconds, std::function<void()> action) {
    if (!action) co_return;
    co_await engine::WaitSeconds(seconds);
    try {
        action();
    } catch (...) {
        engine::log::Error(engine::DescribeException(std::current_exception()));
    }
}
