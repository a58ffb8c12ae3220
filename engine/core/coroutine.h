// Timed sequences: C++20 coroutines owned by a behaviour and resumed by the engine at fixed points of
// the frame (see Engine::Step). A sequence is written as a function returning Co:
//
//     engine::Co Blink(GameObject* go) {
//         for (;;) { go->SetActive(!go->activeSelf()); co_await engine::WaitSeconds(0.5f); }
//     }
//
// Awaitables: WaitSeconds (scaled game time; stands still while the time scale is 0), WaitRealtime
// (unscaled), NextFrame, NextPhysicsStep and WaitUntil(predicate), and any Co (runs it to its end).
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

enum class WaitKind { None, Frame, PhysicsStep, Seconds, Realtime, Until, Child };

struct WaitState {
    WaitKind kind = WaitKind::None;
    double target = 0;              // Seconds: game time; Realtime: unscaled time
    std::uint64_t stamp = 0;        // frame or physics step at which the wait began
    std::function<bool()> until;    // Until
    std::coroutine_handle<> child;  // Child: the sequence being awaited
};

class Co {
public:
    struct promise_type {
        WaitState wait;
        std::exception_ptr error;

        Co get_return_object() { return Co(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Co() = default;
    explicit Co(Handle h) : h_(h) {}
    Co(Co&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Co& operator=(Co&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Co(const Co&) = delete;
    Co& operator=(const Co&) = delete;
    ~Co() {
        if (h_) h_.destroy();
    }

    // Hands the frame over to whoever runs it (the scheduler).
    Handle Release() { return std::exchange(h_, {}); }
    explicit operator bool() const { return static_cast<bool>(h_); }

    // co_await on a Co runs it as a child: the awaiting sequence continues when the child ends.
    struct ChildAwaiter {
        Handle child;
        bool await_ready() const noexcept { return !child || child.done(); }
        void await_suspend(Handle parent) noexcept {
            parent.promise().wait = WaitState{};
            parent.promise().wait.kind = WaitKind::Child;
            parent.promise().wait.child = child;
        }
        void await_resume();
        ~ChildAwaiter() {
            if (child) child.destroy();
        }
    };
    ChildAwaiter operator co_await() && { return ChildAwaiter{Release()}; }

private:
    Handle h_;
};

// Base of the engine's awaitables: each records what it waits for in the promise.
struct WaitSeconds {
    float seconds;
    explicit WaitSeconds(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Co::Handle h) const;
    void await_resume() const noexcept {}
};

struct WaitRealtime {
    float seconds;
    explicit WaitRealtime(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Co::Handle h) const;
    void await_resume() const noexcept {}
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Co::Handle h) const;
    void await_resume() const noexcept {}
};

struct NextPhysicsStep {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Co::Handle h) const;
    void await_resume() const noexcept {}
};

struct WaitUntil {
    std::function<bool()> predicate;
    explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
    bool await_ready() const { return predicate && predicate(); }
    void await_suspend(Co::Handle h);
    void await_resume() const noexcept {}
};

// Identifies one started sequence. Generational: a handle to a sequence that has ended stops nothing.
struct CoHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(CoHandle a, CoHandle b) { return a.id == b.id; }
};

}  // namespace engine
