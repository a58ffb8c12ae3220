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

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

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

constexpr float kStep = 0.02f;
constexpr int kSteps = 200, kRestWarmup = 400;

// The scene both worlds hold: a floor with four walls, and N bodies in layers of a 10 x 10 grid,
// boxes 0.6 wide and balls 0.3 in radius by turns.
struct Layout {
    struct Wall {
        btVector3 at, size;
    };
    std::vector<Wall> walls{{{0, -0.5f, 0}, {12, 1, 12}},
                            {{5.5f, 2, 0}, {1, 4, 12}},
                            {{-5.5f, 2, 0}, {1, 4, 12}},
                            {{0, 2, 5.5f}, {12, 4, 1}},
                            {{0, 2, -5.5f}, {12, 4, 1}}};
    static btVector3 Body(int i) {
        const int layer = i / 100, cell = i % 100;
        return btVector3(-3.6f + 0.8f * static_cast<float>(cell % 10),
                         1.0f + 0.8f * static_cast<float>(layer),
                         -3.6f + 0.8f * static_cast<float>(cell / 10));
    }
    static bool IsBox(int i) { return i % 2 == 0; }
};

struct EngineScene {
    engine::Engine e;
    engine::PhysicsWorld world;
    explicit EngineScene(int n) {
        for (auto& w : Layout().walls) {
            auto* go = engine::GameObject::Create("Wall");
            go->transform()->SetPosition(engine::Vector3(w.at.x(), w.at.y(), w.at.z()));
            go->AddComponent<engine::BoxCollider>()->SetSize(
                engine::Vector3(w.size.x(), w.size.y(), w.size.z()));
        }
        for (int i = 0; i < n; ++i) {
            auto* go = engine::GameObject::Create("Piece");
            const btVector3 p = Layout::Body(i);
            go->transform()->SetPosition(engine::Vector3(p.x(), p.y(), p.z()));
            if (Layout::IsBox(i))
                go->AddComponent<engine::BoxCollider>()->SetSize(engine::Vector3(0.6f));
            else
                go->AddComponent<engine::SphereCollider>()->SetRadius(0.3f);
            go->AddComponent<engine::Rigidbody>();
        }
    }
    void Step() { e.Step(kStep); }
};

// What the engine's world makes of the same scene, written out against Bullet directly.
struct BareScene {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;

    explicit BareScene(int n) {
        world.setGravity(btVector3(0, -9.81f, 0));
        world.setForceUpdateAllAabbs(false);
        for (auto& w : Layout().walls) {
            shapes.push_back(std::make_unique<btBoxShape>(w.size * 0.5f));
            auto o = std::make_unique<btCollisionObject>();
            o->setCollisionShape(shapes.back().get());
            o->setWorldTransform(btTransform(btQuaternion::getIdentity(), w.at));
            world.addCollisionObject(o.get(), 1, -1);
            o->setActivationState(ISLAND_SLEEPING);
            objects.push_back(std::move(o));
        }
        for (int i = 0; i < n; ++i) {
            if (Layout::IsBox(i))
                shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.3f, 0.3f, 0.3f)));
            else
                shapes.push_back(std::make_unique<btSphereShape>(0.3f));
            btCollisionShape* leaf = shapes.back().get();
            auto compound = std::make_unique<btCompoundShape>();
            compound->addChildShape(btTransform::getIdentity(), leaf);
            btVector3 inertia;
            compound->calculateLocalInertia(1, inertia);
            btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, compound.get(), inertia);
            auto b = std::make_unique<btRigidBody>(info);
            b->setSleepingThresholds(0.1f, 0.1f);
            b->setDamping(0, static_cast<float>(-std::expm1(-0.05)));
            b->setWorldTransform(btTransform(btQuaternion::getIdentity(), Layout::Body(i)));
            b->setInterpolationWorldTransform(b->getWorldTransform());
            world.addRigidBody(b.get(), 1, -1);
            shapes.push_back(std::move(compound));
            objects.push_back(std::move(b));
        }
    }
    ~BareScene() {
        for (auto& o : objects) world.removeCollisionObject(o.get());
    }
    void Step() { world.stepSimulation(kStep, 0, kStep); }
};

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
