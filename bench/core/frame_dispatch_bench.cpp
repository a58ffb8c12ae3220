// Cost per frame of the engine dispatching its moments to N behaviours, against the baseline of a
// plain loop making the same virtual calls on the same objects.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/engine.h"

namespace {

struct Counter : engine::Behaviour {
    long long n = 0;
    void Update() override { benchmark::DoNotOptimize(++n); }
    void LateUpdate() override { benchmark::DoNotOptimize(++n); }
};

struct Setup {
    engine::Engine e;
    std::vector<Counter*> all;
    explicit Setup(int count) {
        e.time().fixedDeltaTime = 0;  // frames only: the same two moments the baseline calls
        for (int i = 0; i < count; ++i)
            all.push_back(engine::GameObject::Create("b")->AddComponent<Counter>());
        e.Step(0);  // Start
    }
};

void BM_EngineFrame(benchmark::State& state) {
    Setup s(static_cast<int>(state.range(0)));
    for (auto _ : state) s.e.Step(1.0f / 60.0f);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_BaselineVirtualLoop(benchmark::State& state) {
    Setup s(static_cast<int>(state.range(0)));
    std::vector<engine::Behaviour*> list(s.all.begin(), s.all.end());
    for (auto _ : state) {
        for (engine::Behaviour* b : list) b->Update();
        for (engine::Behaviour* b : list) b->LateUpdate();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_EngineFrame)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_BaselineVirtualLoop)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK_MAIN();
