// One physics step of N bodies through the engine (its frame, the transform sync in and out, the Bullet
// step) against the Bullet step alone on a bare world holding the same bodies, built the same way; and
// one ray cast through Physics::Raycast against a bare btCollisionWorld::rayTest on the same bodies.
//
// Two phases: Drop times 200 steps after the first (which builds the world's shapes), while the bodies
// fall and pile up; Rest times 200 steps after 400 untimed ones, while the heap lies still as it does
// while a level is played. Time is per step; the counters give allocations per step: operator new (ours
// and the engine's) and Bullet's own (through its allocator hook). Both worlds simulate the same thing
// step for step, which the equal Bullet allocation counts show.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "bench/physics/bench_scene.h"
#include "engine/physics/physics.h"

namespace {

std::atomic<long long> gNews{0};
std::atomic<long long> gBulletAllocs{0};

[[gnu::noinline]] void* Allocate(std::size_t n) {
    gNews.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

void* CountedBulletAlloc(std::size_t n) {
    gBulletAllocs.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n);
}
void BulletFree(void* p) {
    std::free(p);
}

}  // namespace

// Every operator new of the process is counted (the library's other forms and its operator delete,
// which frees with free(), go through this one).
void* operator new(std::size_t n) {
    return Allocate(n);
}

namespace {

constexpr int kSteps = 200, kRestWarmup = 400;

using bench_scene::BareScene;
using bench_scene::EngineScene;

template <class Scene>
void StepBench(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const bool rest = state.range(1) != 0;
    btAlignedAllocSetCustom(&CountedBulletAlloc, &BulletFree);
    const long long before = gNews.load();
    Scene s(n);
    for (int i = 0, warm = rest ? kRestWarmup : 1; i < warm; ++i) s.Step();
    const long long news = gNews.load(), bullet = gBulletAllocs.load();
    for (auto _ : state) s.Step();
    const long long newsAfter = gNews.load(), bulletAfter = gBulletAllocs.load();
    const double steps = static_cast<double>(state.iterations());
    state.counters["new/step"] = static_cast<double>(newsAfter - news) / steps;
    state.counters["btalloc/step"] = static_cast<double>(bulletAfter - bullet) / steps;
    // What building the scene allocated: shows that the counting works.
    state.counters["new/build"] = static_cast<double>(news - before);
}

void BM_EngineStep(benchmark::State& state) {
    StepBench<EngineScene>(state);
}
void BM_BulletStep(benchmark::State& state) {
    StepBench<BareScene>(state);
}

void Phases(benchmark::internal::Benchmark* b) {
    for (int n : {33, 100, 300}) b->Args({n, 0})->Args({n, 1});
    b->ArgNames({"bodies", "rest"})->Iterations(kSteps)->Unit(benchmark::kMillisecond);
}

// ---- ray casts on a heap at rest

const btVector3 kRayFrom(0.3f, 10, 0.2f), kRayTo(0.3f, -10, 0.2f);

void BM_EngineRaycast(benchmark::State& state) {
    EngineScene s(static_cast<int>(state.range(0)));
    for (int i = 0; i < kRestWarmup; ++i) s.Step();
    const engine::Ray ray(engine::Vector3(kRayFrom.x(), kRayFrom.y(), kRayFrom.z()),
                          engine::Vector3(0, -1, 0));
    engine::RaycastHit hit;
    const long long news = gNews.load();
    for (auto _ : state) {
        bool any = engine::Physics::Raycast(ray, 20, engine::Physics::kAllLayers, hit);
        benchmark::DoNotOptimize(any);
    }
    state.counters["new/ray"] =
        static_cast<double>(gNews.load() - news) / static_cast<double>(state.iterations());
}

void BM_BulletRayTest(benchmark::State& state) {
    BareScene s(static_cast<int>(state.range(0)));
    for (int i = 0; i < kRestWarmup; ++i) s.Step();
    for (auto _ : state) {
        btCollisionWorld::ClosestRayResultCallback cb(kRayFrom, kRayTo);
        s.world.rayTest(kRayFrom, kRayTo, cb);
        benchmark::DoNotOptimize(cb.m_closestHitFraction);
    }
}

}  // namespace

BENCHMARK(BM_EngineStep)->Apply(Phases);
BENCHMARK(BM_BulletStep)->Apply(Phases);
BENCHMARK(BM_EngineRaycast)->Arg(33)->Arg(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BulletRayTest)->Arg(33)->Arg(300)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
