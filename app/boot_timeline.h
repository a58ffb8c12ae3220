// The boot's split for the run summary: named spans of the start-up on the steady clock, turned into
// milliseconds from the process's start when the run ends. Spans may overlap (the start-up requests
// and the script download run side by side); the summary shows where each began and ended.
#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "app/summary.h"

class BootTimeline {
public:
    using Clock = std::chrono::steady_clock;

    void Add(std::string name, Clock::time_point from, Clock::time_point to) {
        spans_.push_back({std::move(name), from, to});
    }
    // Runs `step` and adds the span it took.
    template <class Step>
    void Time(std::string name, Step&& step) {
        const auto from = Clock::now();
        std::forward<Step>(step)();
        Add(std::move(name), from, Clock::now());
    }
    bool empty() const { return spans_.empty(); }
    Clock::time_point firstStart() const { return spans_.front().from; }

    // The spans in the order they were added, in milliseconds from `origin`.
    std::vector<BootStep> Since(Clock::time_point origin) const {
        std::vector<BootStep> steps;
        for (const Span& s : spans_) steps.push_back({s.name, Ms(s.from - origin), Ms(s.to - origin)});
        return steps;
    }

private:
    struct Span {
        std::string name;
        Clock::time_point from, to;
    };
    static double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
    std::vector<Span> spans_;
};
