/*
 * Turns the process's alarm signal into an interrupt request on the script environment.
 * Constructor, handler and Arm share file-level state, so the thread and the environment are
 * stored before the handler is installed. On expiry the handler sets the flag first, then asks for
 * the interrupt.
 */
#include "app/script_watchdog.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "engine/lua/env.h"

namespace {

// Lock-free atomics, which the signal handler may touch.
std::atomic<engine::lua::Env*> g_env{nullptr};
std::atomic<bool> g_expired{false};
pthread_t g_scriptThread;

extern "C" void OnAlarm(int sig) {
    // A worker thread may take the signal; only the scripts' own thread may reach into them.
    if (!pthread_equal(pthread_self(), g_scriptThread)) {
        // Sends the same signal on, so the handler runs again on the script thread and takes the
        // other branch.
        pthread_kill(g_scriptThread, sig);
        return;
    }
    g_expired.store(true);
    if (engine::lua::Env* env = g_env.load()) env->RequestInterrupt();
}

struct sigaction g_previous {};

}  // namespace

ScriptWatchdog::ScriptWatchdog(engine::lua::Env& env) {
    g_scriptThread = pthread_self();
    g_env.store(&env);
    struct sigaction sa {};
    sa.sa_handler = &OnAlarm;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGALRM, &sa, &g_previous);
}

ScriptWatchdog::~ScriptWatchdog() {
    // The alarm is cancelled before the old handler returns, since SIGALRM's default action ends
    // the process.
    Disarm();
    sigaction(SIGALRM, &g_previous, nullptr);
    g_env.store(nullptr);
}

// alarm(0) would cancel instead of start, hence the minimum of one second.
void ScriptWatchdog::Arm(std::chrono::seconds limit) {
    g_expired.store(false);
    ::alarm(static_cast<unsigned>(std::max<std::chrono::seconds::rep>(limit.count(), 1)));
}

void ScriptWatchdog::Disarm() {
    ::alarm(0);
    g_expired.store(false);
}

bool ScriptWatchdog::Expired() const {
    return g_expired.load();
}
