/*
 * Divides a frame's time by keeping one mark: each change of part charges the time since the mark
 * to the part that was running, then moves the mark up. BeginFrame, nested Scopes and EndFrame
 * share one static State without a lock. EndFrame publishes the finished split for LastFrame.
 */
#include "engine/core/frame_timing.h"

#include <chrono>

namespace engine::frame_timing {
namespace {

using Clock = std::chrono::steady_clock;

struct State {
    bool inFrame = false;
    Part current = Part::Shell;
    Clock::time_point mark;
    Split counting;
    Split last;
};

State& S() {
    static State s;
    return s;
}

// Gives the time since the last mark to the part that ran it.
void Charge(State& s) {
    if (!s.inFrame) return;
    const Clock::time_point now = Clock::now();
    s.counting.ms[static_cast<std::size_t>(s.current)] +=
        std::chrono::duration<double, std::milli>(now - s.mark).count();
    // The same clock reading ends one span and starts the next, so no time is lost between parts.
    s.mark = now;
}

}  // namespace

const char* PartName(Part part) {
    switch (part) {
        case Part::Scripts:
            return "scripts";
        case Part::Shell:
            return "shell";
        case Part::Physics:
            return "physics";
        case Part::Rendering:
            return "rendering";
    }
    return "?";
}

double Split::Total() const {
    double sum = 0;
    for (double part : ms) sum += part;
    return sum;
}

void BeginFrame() {
    State& s = S();
    s.counting = {};
    s.current = Part::Shell;
    s.inFrame = true;
    s.mark = Clock::now();
}

void EndFrame() {
    State& s = S();
    Charge(s);
    s.last = s.counting;
    s.inFrame = false;
}

const Split& LastFrame() {
    return S().last;
}

Scope::Scope(Part part) {
    State& s = S();
    // Charge comes before the switch, or the outer part's time would go to the new one.
    Charge(s);
    outer_ = s.current;
    s.current = part;
}

Scope::~Scope() {
    State& s = S();
    Charge(s);
    s.current = outer_;
}

}  // namespace engine::frame_timing
