#include "app/quit_signals.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>

#include "engine/lua/env.h"

namespace quit_signals {
namespace {

// Lock-free atomics, which a signal handler may touch.
std::atomic<int> g_received{0};
std::atomic<engine::lua::Env*> g_scripts{nullptr};

pthread_t g_main;

extern "C" void OnQuitSignal(int sig) {
    // The scripts run on the main thread, and only there may the handler reach into them.
    if (!pthread_equal(pthread_self(), g_main)) {
        pthread_kill(g_main, sig);
        return;
    }
    g_received.store(sig);
    // Every signal interrupts again: a quit moment that loops in its turn is stopped by the next one.
    if (engine::lua::Env* scripts = g_scripts.load()) scripts->RequestInterrupt();
}

}  // namespace

void Install() {
    g_main = pthread_self();
    struct sigaction sa {};
    sa.sa_handler = &OnQuitSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

int Received() {
    return g_received.load();
}

void SetScripts(engine::lua::Env* scripts) {
    g_scripts.store(scripts);
}

}  // namespace quit_signals
