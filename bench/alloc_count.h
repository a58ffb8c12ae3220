// Heap use of a benchmark's loop: a program that links alloc_count.cpp counts every allocation it
// makes, and a benchmark reports what happened between two readings as per-iteration counters.
#pragma once

#include <benchmark/benchmark.h>

namespace bench {

struct HeapReading {
    long long allocations = 0;
    long long bytes = 0;
};

HeapReading ReadHeap();

// Sets "allocs_per_frame" and "bytes_per_frame" from what was allocated since `before`.
inline void ReportHeapSince(benchmark::State& state, const HeapReading& before) {
    const HeapReading now = ReadHeap();
    state.counters["allocs_per_frame"] =
        benchmark::Counter(double(now.allocations - before.allocations), benchmark::Counter::kAvgIterations);
    state.counters["bytes_per_frame"] =
        benchmark::Counter(double(now.bytes - before.bytes), benchmark::Counter::kAvgIterations);
}

}  // namespace bench
