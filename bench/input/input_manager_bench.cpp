// Cost per frame of InputManager::Update() with a listener on each of the eight event kinds, and the
// heap it uses (target: none). The baseline is the least any per-frame pointer check does: the
// source's four answers and one UI ray cast, called directly. Also what the user interface's side
// of it costs: a ray cast of 100 images and a rectangle query, shallow and deep.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/alloc_count.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/platform/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "shell/input/event_system_ui.h"
#include "shell/input/input_manager.h"
#include "shell/input/scripted_pointer_ui.h"

namespace {

// The mouse in one of two states, switched without touching the heap: resting, or held and moving
// one pixel every frame.
class SteadyMouse final : public engine::InputSource {
public:
    explicit SteadyMouse(bool dragging) : dragging_(dragging) { frame_.mousePosition = {100, 100}; }
    void NextFrame() override {
        if (!dragging_) return;
        frame_.mouseDown[0] = !started_;
        frame_.mouseHeld[0] = true;
        started_ = true;
        frame_.mousePosition.x = frame_.mousePosition.x >= 300 ? 100 : frame_.mousePosition.x + 1;
    }
    const engine::RawInput& Frame() const override { return frame_; }
    bool PointerIsTouch() const override { return false; }

private:
    bool dragging_;
    bool started_ = false;
    engine::RawInput frame_;
};

int g_heard = 0;
void Heard() {
    benchmark::DoNotOptimize(++g_heard);
}

// The manager as the boot sequence has it once the scripts run: eight listeners, a user interface
// with a few targets away from the pointer.
struct Setup {
    engine::Engine e;
    engine::Input input;
    std::shared_ptr<ScriptedPointerUi> ui = std::make_shared<ScriptedPointerUi>();
    InputManager manager{std::make_unique<MouseInput>(), ui};

    explicit Setup(bool dragging) : input(std::make_unique<SteadyMouse>(dragging)) {
        engine::Screen::SetSize(432, 936);
        e.time().unscaledDeltaTime = 1.0f / 60.0f;
        for (int i = 0; i < 4; ++i) ui->targets.push_back({{10.0f + 100 * i, 800, 80, 80}, {}});
        for (int k = 0; k < 8; ++k) manager.AddEvent(InputEventEnum(k), &Heard);
        input.NextFrame();
        manager.Update();  // first use makes the ray-cast record
    }
};

void BM_InputManagerUpdate_NoPress(benchmark::State& state) {
    Setup s(false);
    const bench::HeapReading heap = bench::ReadHeap();
    for (auto _ : state) s.manager.Update();
    bench::ReportHeapSince(state, heap);
}

// Not the target case, but it shows that firing listeners keeps off the heap too.
void BM_InputManagerUpdate_Dragging(benchmark::State& state) {
    Setup s(true);
    const bench::HeapReading heap = bench::ReadHeap();
    for (auto _ : state) {
        s.input.NextFrame();
        s.manager.Update();
    }
    bench::ReportHeapSince(state, heap);
}

// The same idle frame against the UI toolkit's event system (a canvas with four images away from
// the pointer), through the adapter a default-made manager uses.
void BM_InputManagerUpdate_NoPress_EventSystem(benchmark::State& state) {
    engine::Engine e;
    engine::Input input(std::make_unique<SteadyMouse>(false));
    engine::Screen::SetSize(432, 936);
    engine::Scene* scene = e.CreateScene("ui");
    engine::GameObject* canvas = scene->CreateGameObject("Canvas");
    canvas->AddComponent<engine::Canvas>();
    for (int i = 0; i < 4; ++i) {
        engine::GameObject* go = scene->CreateGameObject("Image");
        go->transform()->SetParent(canvas->transform(), false);
        auto* rt = go->GetOrAddComponent<engine::RectTransform>();
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({0, 0});
        rt->SetPivot({0, 0});
        rt->SetAnchoredPosition({10.0f + 150 * i, 1500});
        rt->SetSizeDelta({100, 100});
        go->AddComponent<engine::Image>();
    }
    engine::EventSystem* es = scene->CreateGameObject("EventSystem")->AddComponent<engine::EventSystem>();
    es->SetPointerSource([] {
        return engine::PointerState{true, engine::Input::mousePosition(), false, false, false};
    });
    InputManager manager(std::make_unique<MouseInput>(), std::make_shared<EventSystemPointerUi>());
    for (int k = 0; k < 8; ++k) manager.AddEvent(InputEventEnum(k), &Heard);
    input.NextFrame();
    e.Step(1.0f / 60.0f);
    manager.Update();
    const bench::HeapReading heap = bench::ReadHeap();
    for (auto _ : state) manager.Update();
    bench::ReportHeapSince(state, heap);
}

void BM_BaselineDirectPointerCheck(benchmark::State& state) {
    Setup s(false);
    MouseInput mouse;
    UiPointerData data;
    std::vector<UiRaycastHit> results;
    results.reserve(25);
    const bench::HeapReading heap = bench::ReadHeap();
    for (auto _ : state) {
        benchmark::DoNotOptimize(mouse.Down() || mouse.Press() || mouse.Up());
        data.position = mouse.mousePosition();
        s.ui->RaycastAll(data, results);
        benchmark::DoNotOptimize(results.empty());
    }
    bench::ReportHeapSince(state, heap);
}

// 100 images in a grid, each `depth` rectangles below the canvas (1: its children). A ray cast of
// them, made each frame by the event system and twice by the manager's user-interface test, and a
// single rectangle query should cost the same at any depth.
struct DeepCanvas {
    engine::Engine e;
    engine::RectTransform* image = nullptr;

    explicit DeepCanvas(int depth) {
        engine::Screen::SetSize(432, 936);
        engine::Scene* scene = e.CreateScene("ui");
        engine::GameObject* parent = scene->CreateGameObject("Canvas");
        parent->AddComponent<engine::Canvas>();
        for (int d = 1; d < depth; ++d) {
            engine::GameObject* holder = scene->CreateGameObject("Holder");
            holder->transform()->SetParent(parent->transform(), false);
            holder->AddComponent<engine::RectTransform>()->StretchToParent();
            parent = holder;
        }
        for (int i = 0; i < 100; ++i) {
            engine::GameObject* go = scene->CreateGameObject("Image");
            go->transform()->SetParent(parent->transform(), false);
            go->AddComponent<engine::Image>();
            image = go->GetComponent<engine::RectTransform>();
            image->SetAnchorMin({0, 0});
            image->SetAnchorMax({0, 0});
            image->SetPivot({0, 0});
            image->SetAnchoredPosition({float(i % 10) * 80, float(i / 10) * 180});
            image->SetSizeDelta({70, 170});
        }
    }
};

void BM_UIRaycast100Images(benchmark::State& state) {
    DeepCanvas c(int(state.range(0)));
    std::vector<engine::RaycastResult> hits;
    hits.reserve(25);
    engine::EventSystem::RaycastScreen({100, 300}, hits);
    const bench::HeapReading heap = bench::ReadHeap();
    for (auto _ : state) {
        engine::EventSystem::RaycastScreen({100, 300}, hits);
        benchmark::DoNotOptimize(hits.data());
    }
    bench::ReportHeapSince(state, heap);
    state.counters["hits"] = double(hits.size());
}

void BM_UIScreenRectQuery(benchmark::State& state) {
    DeepCanvas c(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(c.image->screenRect());
}

}  // namespace

BENCHMARK(BM_UIRaycast100Images)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UIScreenRectQuery)->Arg(2)->Arg(8);
BENCHMARK(BM_InputManagerUpdate_NoPress);
BENCHMARK(BM_InputManagerUpdate_Dragging);
BENCHMARK(BM_InputManagerUpdate_NoPress_EventSystem);
BENCHMARK(BM_BaselineDirectPointerCheck);
BENCHMARK_MAIN();
