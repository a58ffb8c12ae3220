// 50 demo figures on screen: what their animation costs per frame. The animators' step alone (50 animators
// posing 11 joints each), and whole frames (animators, skinning palettes, drawing, GPU skinning) against the
// baseline of the same 50 figures drawn unbent as plain meshes, in the same run, window and context.
// Prints the per-frame cost of animation and skinning and the draw calls at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/run_times.h"
#include "engine/anim/animation_system.h"
#include "engine/anim/animator.h"
#include "engine/anim/model.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/gl.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "tests/engine/ui/headless_screen.h"
#include "tools/figure/generated.h"

namespace {

constexpr int kFigures = 50;
constexpr float kFrame = 1.0f / 60.0f;

// The scene the three benchmarks share: both sets of figures stand at the same places and Show
// picks which set is active. Members are destroyed in reverse order, so the model and the
// animation system go before the screen and the engine, which must stay declared first.
struct World {
    engine::Engine engine;
    engine::test::HeadlessScreen screen;
    std::unique_ptr<engine::AnimationSystem> animation;
    std::shared_ptr<engine::Model> model;
    std::vector<engine::GameObject*> animated, still;

    World() {
        screen.Open(engine, engine::kPhoneWindowWidth, engine::kPhoneWindowHeight);
        animation = std::make_unique<engine::AnimationSystem>();
        // With no fixed step a frame's cost holds no fixed updates, whatever its length.
        engine.time().fixedDeltaTime = 0;

        model = engine::ReadGltfModel(demo::FigureGltf(), false, "figure", "figure.gltf");
        model->MakeMaterials();
        const std::string json = demo::FigureController();
        const std::vector<std::uint8_t> bytes(json.begin(), json.end());
        auto controller = engine::ReadControllerFile(bytes, "figure_controller.json", "figure");
        // The controller is read apart from the model, so its clips are resolved against the
        // model's before an animator gets it.
        engine::ResolveClips(*controller.controller, model->clips, "figure_controller.json");

        auto* cam = engine::GameObject::Create("Camera");
        cam->transform()->SetPosition({0, 3, -16});
        cam->transform()->LookAt({0, 1, 0});
        cam->AddComponent<engine::Camera>();
        engine::GameObject::Create("Sun")->AddComponent<engine::Light>()->transform()->SetEulerAngles(
            {40, 30, 0});

        const char* states[] = {"idle", "walk", "kick"};
        for (int i = 0; i < kFigures; ++i) {
            // Rows of ten, centred on x = 0: figure 23 is in column 3 of row 2, at x = -1.5 and z
            // = 3.
            const engine::Vector3 at(float(i % 10) - 4.5f, 0, float(i / 10) * 1.5f);
            // Animated: skinned mesh renderers under an animator, each in a state of its own.
            auto* a = engine::GameObject::Create("Figure");
            a->transform()->SetPosition(at);
            model->Instantiate(a->transform());
            auto* animator = a->AddComponent<engine::Animator>();
            animator->SetController(controller.controller);
            // The states take turns, so 17 figures idle, 17 walk and 16 kick.
            animator->Play(states[i % 3]);
            animated.push_back(a);
            // Still: the same mesh and materials drawn as a plain mesh.
            auto* s = engine::GameObject::Create("Still figure");
            s->transform()->SetPosition(at);
            s->AddComponent<engine::MeshFilter>()->sharedMesh = model->meshes[0].mesh;
            std::vector<std::shared_ptr<engine::Material>> mats;
            // Materials are copied in the mesh's own order, so each part keeps the material the
            // animated figure has. They are shared, not cloned, and exist because MakeMaterials
            // ran above.
            for (int m : model->meshes[0].materials) mats.push_back(model->materials[std::size_t(m)]);
            s->AddComponent<engine::MeshRenderer>()->SetSharedMaterials(mats);
            still.push_back(s);
        }
        // A step of no time, with both sets still active, gets the components' start out of the
        // way before a benchmark hides one set.
        engine.Step(0);
    }

    void Show(bool animatedOnes) {
        for (auto* g : animated) g->SetActive(animatedOnes);
        for (auto* g : still) g->SetActive(!animatedOnes);
    }
};

// Built on the first call, so the setup falls outside the timed loops, and kept until the program
// exits.
World& TheWorld() {
    static World w;
    return w;
}

void BM_AnimatorsStep(benchmark::State& state) {
    auto& w = TheWorld();
    w.Show(true);
    // Calls the animation system directly instead of stepping the engine, so nothing is drawn and
    // the time is the posing alone.
    for (auto _ : state) w.animation->AfterUpdate(kFrame);
    state.counters["animators"] = kFigures;
}

void BM_FrameAnimatedFigures(benchmark::State& state) {
    auto& w = TheWorld();
    w.Show(true);
    for (auto _ : state) {
        w.engine.Step(kFrame);
        // Waits until the GPU has finished the frame. Without it the loop would time the queueing
        // of commands, and the cost of skinning on the GPU could slip into a later iteration.
        glFinish();
    }
    // Read from the last frame, so it is the count of one frame and not a sum over the run.
    state.counters["draw_calls"] = w.screen.rs->lastFrame().drawCalls;
}

void BM_BaselineFrameStillFigures(benchmark::State& state) {
    auto& w = TheWorld();
    w.Show(false);
    for (auto _ : state) {
        w.engine.Step(kFrame);
        glFinish();
    }
    state.counters["draw_calls"] = w.screen.rs->lastFrame().drawCalls;
}

}  // namespace

BENCHMARK(BM_AnimatorsStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameAnimatedFigures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineFrameStillFigures)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RunTimes times;
    benchmark::RunSpecifiedBenchmarks(&times);
    const auto animated = times.Of("BM_FrameAnimatedFigures"),
               still = times.Of("BM_BaselineFrameStillFigures");
    // A benchmark filter can leave out either frame benchmark, so the summary needs a time from
    // both. The added cost is the difference of the CPU times, not of the real times, which also
    // hold the wait in glFinish.
    if (animated.realTime > 0 && still.realTime > 0)
        std::printf(
            "%d figures: animators %.3f ms a frame; frame %.3f ms animated, %.3f ms still (main thread %.3f "
            "ms "
            "and %.3f ms: animation and skinning add %.3f ms); %.0f draw calls (still: %.0f), %s\n",
            kFigures, times.Time("BM_AnimatorsStep"), animated.realTime, still.realTime, animated.cpuTime,
            still.cpuTime, animated.cpuTime - still.cpuTime,
            times.Counter("BM_FrameAnimatedFigures", "draw_calls"),
            times.Counter("BM_BaselineFrameStillFigures", "draw_calls"),
            TheWorld().screen.rs->device().rendererName().c_str());
    benchmark::Shutdown();
    return 0;
}
