// One frame's tween step over 10,000 running position tweens, against a hand-written loop doing the same
// interpolation (quadratic ease-out between a start and an end position) over the same transforms in the
// same run. Counts the heap allocations of each frame too: once the tweens run there should be none.
// Prints the ratio of the two at the end, also for 1,000 tweens, where everything the step reads fits in
// a core's own cache: beyond that the step pays for the one memory line per tween that the hand-written
// loop does not read, its target's life cell.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/tween/tween_manager.h"

namespace {
std::atomic<long long> g_allocations{0};
}

// Counting replacements of the global allocation functions. GCC takes the free() in them for a mismatch
// with the new-expressions it inlines them into.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kDuration = 1e6f;  // long enough that no tween ends while measured

engine::Vector3 EndOf(int i) {
    return {float(i % 100), float(i / 100), 1.0f};
}

struct World {
    engine::Engine engine;
    std::vector<engine::Transform*> nodes;
    explicit World(int count) {
        for (int i = 0; i < count; ++i) nodes.push_back(engine::GameObject::Create("Node")->transform());
    }
};

World& TheWorld(int count) {
    static std::map<int, std::unique_ptr<World>> worlds;
    auto& w = worlds[count];
    if (!w) w = std::make_unique<World>(count);
    return *w;
}

void BM_TweenStep(benchmark::State& state) {
    const int kTweens = int(state.range(0));
    auto& w = TheWorld(kTweens);
    engine::TweenManager tweens;
    for (int i = 0; i < kTweens; ++i) tweens.Move(w.nodes[std::size_t(i)], EndOf(i), kDuration);
    tweens.AfterUpdate(kFrame);
    const long long before = g_allocations.load();
    for (auto _ : state) {
        tweens.AfterUpdate(kFrame);
        benchmark::ClobberMemory();
    }
    state.counters["allocs_per_frame"] = double(g_allocations.load() - before) / double(state.iterations());
    state.counters["running"] = double(tweens.activeCount());
}

// What a game would write by hand for the same motion: its own list of start and end points and clocks.
void BM_BaselineHandWrittenLoop(benchmark::State& state) {
    const int kTweens = int(state.range(0));
    auto& w = TheWorld(kTweens);
    struct Motion {
        engine::Transform* node;
        engine::Vector3 from, to;
        float elapsed, duration;
    };
    std::vector<Motion> motions;
    for (int i = 0; i < kTweens; ++i)
        motions.push_back(
            {w.nodes[std::size_t(i)], w.nodes[std::size_t(i)]->position(), EndOf(i), 0, kDuration});
    const long long before = g_allocations.load();
    for (auto _ : state) {
        for (Motion& m : motions) {
            m.elapsed += kFrame;
            const float t = m.elapsed / m.duration;
            m.node->SetPosition(m.from + (m.to - m.from) * (t * (2 - t)));
        }
        benchmark::ClobberMemory();
    }
    state.counters["allocs_per_frame"] = double(g_allocations.load() - before) / double(state.iterations());
}

// Remembers each benchmark's time per iteration, so the ratio can be printed after the table.
class Times : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // With repetitions the median stands for the benchmark.
        for (const auto& r : runs) {
            const std::string name = r.run_name.function_name + "/" + r.run_name.args;
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                medians[name] = r.GetAdjustedRealTime();
            else if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                seconds[name] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double Time(const std::string& name) const {
        if (auto it = medians.find(name); it != medians.end()) return it->second;
        auto it = seconds.find(name);
        return it == seconds.end() ? 0 : it->second;
    }
    std::map<std::string, double> seconds, medians;
};

}  // namespace

BENCHMARK(BM_TweenStep)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BaselineHandWrittenLoop)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Times times;
    benchmark::RunSpecifiedBenchmarks(&times);
    for (const char* n : {"1000", "10000"}) {
        const double tween = times.Time(std::string("BM_TweenStep/") + n);
        const double hand = times.Time(std::string("BM_BaselineHandWrittenLoop/") + n);
        if (tween > 0 && hand > 0)
            std::printf("tween step / hand-written loop: %.2f (%s position tweens)\n", tween / hand, n);
    }
    benchmark::Shutdown();
    return 0;
}
