// One frame's tween step over 10,000 running position tweens, against a hand-written loop doing the same
// interpolation (quadratic ease-out between a start and an end position) over the same transforms in the
// same run. Counts the heap allocations of each frame too: once the tweens run there should be none.
// Prints the ratio of the two at the end, also for 1,000 tweens, where everything the step reads fits in
// a core's own cache: beyond that the step pays for the one memory line per tween that the hand-written
// loop does not read, its target's life cell.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/alloc_count.h"
#include "bench/run_times.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/tween/tween_manager.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kDuration = 1e6f;  // long enough that no tween ends while measured

engine::Vector3 EndOf(int i) {
    return {float(i % 100), float(i / 100), 1.0f};
}

constexpr int kMostTweens = 10000;

// One engine at a time: every run takes the first nodes of the same world.
struct World {
    engine::Engine engine;
    std::vector<engine::Transform*> nodes;
    World() {
        for (int i = 0; i < kMostTweens; ++i)
            nodes.push_back(engine::GameObject::Create("Node")->transform());
    }
};

World& TheWorld() {
    static World w;
    return w;
}

void BM_TweenStep(benchmark::State& state) {
    const int kTweens = int(state.range(0));
    auto& w = TheWorld();
    engine::TweenManager tweens;
    for (int i = 0; i < kTweens; ++i) tweens.Move(w.nodes[std::size_t(i)], EndOf(i), kDuration);
    tweens.AfterUpdate(kFrame);
    const bench::HeapReading before = bench::ReadHeap();
    for (auto _ : state) {
        tweens.AfterUpdate(kFrame);
        benchmark::ClobberMemory();
    }
    bench::ReportHeapSince(state, before);
    state.counters["running"] = double(tweens.activeCount());
}

// What a game would write by hand for the same motion: its own list of start and end points and clocks.
void BM_BaselineHandWrittenLoop(benchmark::State& state) {
    const int kTweens = int(state.range(0));
    auto& w = TheWorld();
    struct Motion {
        engine::Transform* node;
        engine::Vector3 from, to;
        float elapsed, duration;
    };
    std::vector<Motion> motions;
    for (int i = 0; i < kTweens; ++i)
        motions.push_back(
            {w.nodes[std::size_t(i)], w.nodes[std::size_t(i)]->position(), EndOf(i), 0, kDuration});
    const bench::HeapReading before = bench::ReadHeap();
    for (auto _ : state) {
        for (Motion& m : motions) {
            m.elapsed += kFrame;
            const float t = m.elapsed / m.duration;
            m.node->SetPosition(m.from + (m.to - m.from) * (t * (2 - t)));
        }
        benchmark::ClobberMemory();
    }
    bench::ReportHeapSince(state, before);
}

}  // namespace

BENCHMARK(BM_TweenStep)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BaselineHandWrittenLoop)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RunTimes times;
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
