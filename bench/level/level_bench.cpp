// One physics step of a level whose objects wait in the heap, and one picking pass, each set against
// what lies under it, in the same run and on the same bodies (the physics benchmarks' scene: a floor
// with walls and N boxes and balls):
//
//   BM_LevelStep   the engine frame with a LevelObj on every body (waiting: the play-area check on two
//                  volumes per object per step), the generator with picking on, the transform sync and
//                  the Bullet step;
//   BM_EngineStep  the same frame and bodies without the level objects;
//   BM_BulletStep  the Bullet step alone on a bare world holding the same bodies.
//
//   BM_LevelShellPass  the shell's part of that step alone: every level object's step and the picking
//                  pass, as the engine calls them.
//
// The shell's own share of a step is LevelShellPass / LevelStep (LevelStep - EngineStep says the same,
// within the noise of the Bullet step). The level objects grow in at full size (InitSize 1), so that both
// engine runs simulate the same heap step for step. Steps are timed after 400 untimed ones (the 300-body
// heap still shifts then; the smaller ones sleep); new/step counts every operator new in the timed steps.
//
//   BM_LevelPick   one LevelGen::Check while the pointer is held on an object of the heap: the camera's
//                  ray, the engine's ray cast (which brings the world up to date first) and the selection
//                  test;
//   BM_BulletRay   Bullet's closest-hit ray test along the same ray on the bare world.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "bench/physics/bench_scene.h"
#include "engine/input/input.h"
#include "engine/input/scripted_source.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "shell/input/input_manager.h"
#include "shell/level/level_gen.h"
#include "shell/level/level_obj.h"
#include "tests/shell/services/test_services.h"

namespace {

std::atomic<long long> gNews{0};

[[gnu::noinline]] void* Allocate(std::size_t n) {
    gNews.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

}  // namespace

// Every operator new of the process is counted (the other forms and operator delete, which frees with
// free(), go through this one).
void* operator new(std::size_t n) {
    return Allocate(n);
}

namespace {

using bench_scene::BareScene;
using bench_scene::EngineScene;
using engine::Vector3;

constexpr int kRestWarmup = 400, kSteps = 200;
constexpr int kScreen = 400;
const Vector3 kEye(0, 12, 0);

// The engine scene made a level: the generator with its anchor and two volumes (a sphere around the
// anchor that most objects lie outside of, then a box around the whole floor), a level object on every
// body, picking on, and the boot's input manager reading a scripted pointer.
struct LevelScene : EngineScene {
    engine::Input input{std::make_unique<engine::ScriptedInputSource>(false)};
    engine::ScriptedInputSource& pointer = static_cast<engine::ScriptedInputSource&>(input.source());
    InputManager manager{std::make_unique<MouseInput>(), nullptr};
    TestServices services;
    LevelGen* gen = nullptr;
    engine::Camera* camera = nullptr;
    const float savedInitSize = LevelObj::InitSize;

    explicit LevelScene(int n) : EngineScene(n) {
        engine::Screen::SetSize(kScreen, kScreen);
        e.AddSubsystem(&input);
        services.inputManager = &manager;
        LevelObj::InitSize = 1;
        auto* anchor = engine::GameObject::Create("GenPos");
        anchor->transform()->SetPosition(Vector3(0, 1, 0));
        auto* ball = engine::GameObject::Create("SpawnArea");
        ball->transform()->SetPosition(Vector3(0, 1, 0));
        auto* sphere = ball->AddComponent<engine::SphereCollider>();
        sphere->SetRadius(1);
        sphere->SetEnabled(false);
        auto* area = engine::GameObject::Create("PlayArea");
        area->transform()->SetPosition(Vector3(0, 2, 0));
        auto* box = area->AddComponent<engine::BoxCollider>();
        box->SetSize(Vector3(12, 8, 12));
        box->SetEnabled(false);
        gen = engine::GameObject::Create("LevelGen")->AddComponent<LevelGen>();
        gen->genPos = anchor;
        gen->CheckBox = {sphere, box};
        gen->BeginCheck([](int) {});
        auto* eye = engine::GameObject::Create("Camera");
        eye->tag = "MainCamera";
        eye->transform()->SetPosition(kEye);
        eye->transform()->SetEulerAngles(Vector3(90, 0, 0));
        camera = eye->AddComponent<engine::Camera>();
        for (engine::GameObject* go : pieces) go->AddComponent<LevelObj>()->Init();
    }
    ~LevelScene() {
        e.RemoveSubsystem(&input);
        LevelObj::InitSize = savedInitSize;
    }
};

template <class Scene>
void StepBench(benchmark::State& state) {
    Scene s(static_cast<int>(state.range(0)));
    for (int i = 0; i < kRestWarmup; ++i) s.Step();
    const long long news = gNews.load();
    for (auto _ : state) s.Step();
    state.counters["new/step"] =
        static_cast<double>(gNews.load() - news) / static_cast<double>(state.iterations());
}

void BM_LevelStep(benchmark::State& state) {
    StepBench<LevelScene>(state);
}
// The shell's own part of a level step, alone: every level object's step and the generator's picking
// pass, as the engine calls them in one frame of one physics step.
void BM_LevelShellPass(benchmark::State& state) {
    LevelScene s(static_cast<int>(state.range(0)));
    for (int i = 0; i < kRestWarmup; ++i) s.Step();
    std::vector<LevelObj*> objs;
    for (engine::GameObject* go : s.pieces) objs.push_back(go->GetComponent<LevelObj>());
    const long long news = gNews.load();
    for (auto _ : state) {
        for (LevelObj* o : objs) o->FixedUpdate();
        s.gen->LateUpdate();
    }
    state.counters["new/step"] =
        static_cast<double>(gNews.load() - news) / static_cast<double>(state.iterations());
    int waiting = 0;
    for (LevelObj* o : objs) waiting += o->State() == LevelObjState::WaitSelect;
    state.counters["waiting"] = waiting;
}

void BM_EngineStep(benchmark::State& state) {
    StepBench<EngineScene>(state);
}
void BM_BulletStep(benchmark::State& state) {
    StepBench<BareScene>(state);
}

// The body the pick aims at: the one nearest the middle of the floor.
engine::GameObject* Middle(const EngineScene& s) {
    engine::GameObject* best = s.pieces.front();
    for (engine::GameObject* go : s.pieces)
        if (glm::length(go->transform()->position()) < glm::length(best->transform()->position())) best = go;
    return best;
}

void BM_LevelPick(benchmark::State& state) {
    LevelScene s(static_cast<int>(state.range(0)));
    for (int i = 0; i < kRestWarmup; ++i) s.Step();
    engine::GameObject* target = Middle(s);
    const Vector3 at = s.camera->WorldToScreenPoint(target->transform()->position());
    engine::RawInput press;
    press.mousePosition = {at.x, at.y};
    press.mouseDown[0] = press.mouseHeld[0] = true;
    s.pointer.Push(press);
    s.Step();  // picks it; from now on the press is held on the selection
    if (s.gen->SelectGameObject() != target) state.SkipWithError("the press did not pick the target");
    const long long news = gNews.load();
    for (auto _ : state) s.gen->Check();
    state.counters["new/pass"] =
        static_cast<double>(gNews.load() - news) / static_cast<double>(state.iterations());
}

void BM_BulletRay(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    // Where the level's pick aims, found on an engine scene of the same bodies.
    Vector3 target;
    {
        EngineScene probe(n);
        for (int i = 0; i < kRestWarmup; ++i) probe.Step();
        target = Middle(probe)->transform()->position();
    }
    BareScene s(n);
    for (int i = 0; i < kRestWarmup; ++i) s.Step();
    const Vector3 dir = glm::normalize(target - kEye);
    const btVector3 from(kEye.x, kEye.y, kEye.z);
    const btVector3 to = from + btVector3(dir.x, dir.y, dir.z) * 40;
    for (auto _ : state) {
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        s.world.rayTest(from, to, cb);
        benchmark::DoNotOptimize(cb.m_closestHitFraction);
    }
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(33)->Arg(100)->Arg(300)->ArgName("objects")->Iterations(kSteps)->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_LevelStep)->Apply(Sizes);
BENCHMARK(BM_LevelShellPass)->Arg(33)->Arg(100)->Arg(300)->ArgName("objects")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineStep)->Apply(Sizes);
BENCHMARK(BM_BulletStep)->Apply(Sizes);
BENCHMARK(BM_LevelPick)->Arg(33)->Arg(100)->Arg(300)->ArgName("objects")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BulletRay)->Arg(33)->Arg(100)->Arg(300)->ArgName("objects")->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
