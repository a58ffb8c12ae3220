// Frames of a full-screen user interface (a grid of 300 images over a background, with 20 texts)
// through the UI system, which keeps each graphic's triangles between frames and groups graphics of
// one look into few draws, against the same quads built and drawn one call per graphic in the same
// run. Prepare alone is the UI's own work; Draw adds the draw calls and the wait for the frame.
// Prints the draw calls of both at the end; allocations are counted per frame (target: none).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "bench/alloc_count.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/render/render_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/hierarchy.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"

namespace {

struct Screen {
    engine::Engine engine;
    std::unique_ptr<engine::Window> window;
    std::unique_ptr<engine::RenderSystem> rs;
    std::unique_ptr<engine::UISystem> ui;
    engine::Canvas* canvas = nullptr;

    std::vector<engine::Text*> labels;

    Screen() {
        engine::WindowConfig cfg;
        cfg.headless = true;
        window = engine::Window::Create(cfg);
        rs = std::make_unique<engine::RenderSystem>(*window);
        rs->present = false;
        ui = std::make_unique<engine::UISystem>(*rs);
        auto* root = engine::GameObject::Create("Canvas");
        canvas = root->AddComponent<engine::Canvas>();
        auto add = [&](const char* name) {
            auto* go = engine::GameObject::Create(name);
            go->transform()->SetParent(root->transform(), false);
            return go;
        };
        add("Background")->AddComponent<engine::Image>()->rectTransform()->StretchToParent();
        for (int i = 0; i < 300; ++i) {
            auto* img = add("Cell")->AddComponent<engine::Image>();
            auto* rt = img->rectTransform();
            rt->SetAnchorMin({0, 0});
            rt->SetAnchorMax({0, 0});
            rt->SetAnchoredPosition({float(i % 15) * 50 + 25, float(i / 15) * 90 + 45});
            rt->SetSizeDelta({44, 80});
            img->color = engine::Color(float(i % 7) / 7, 0.5f, 0.8f, 1);
        }
        for (int i = 0; i < 20; ++i) {
            auto* t = add("Label")->AddComponent<engine::Text>();
            t->rectTransform()->SetAnchoredPosition({0, float(i) * 80 - 800});
            t->rectTransform()->SetSizeDelta({700, 60});
            t->SetText("Level " + std::to_string(i + 1));
            labels.push_back(t);
        }
    }
};

Screen& Shared() {
    static Screen s;
    return s;
}

int g_batched = 0, g_perGraphic = 0;

// Nothing changes between frames: the common case of a menu on screen.
void BM_UISystemDraw(benchmark::State& state) {
    auto& s = Shared();
    auto& dev = s.rs->device();
    s.ui->Draw(dev);
    const bench::HeapReading heap = bench::ReadHeap();
    for (auto _ : state) {
        dev.ResetStats();
        s.ui->Draw(dev);
        dev.Finish();  // wait for the frame, as presenting would
    }
    bench::ReportHeapSince(state, heap);
    g_batched = dev.stats().drawCalls;
    state.counters["draws"] = g_batched;
}

void BM_UIPrepare_Unchanged(benchmark::State& state) {
    auto& s = Shared();
    s.ui->Prepare();
    const bench::HeapReading heap = bench::ReadHeap();
    for (auto _ : state) s.ui->Prepare();
    bench::ReportHeapSince(state, heap);
}

// One label counts every frame, like a timer: its text is laid out again, the rest is kept.
void BM_UIPrepare_OneTextChanges(benchmark::State& state) {
    auto& s = Shared();
    static const char* const kDigits[] = {"Level 10", "Level 11", "Level 12", "Level 13"};
    int n = 0;
    for (auto _ : state) {
        s.labels.front()->SetText(kDigits[n++ & 3]);
        s.ui->Prepare();
    }
    s.labels.front()->SetText("Level 1");
}

void BM_OneDrawPerGraphic(benchmark::State& state) {
    auto& s = Shared();
    auto& dev = s.rs->device();
    auto material = s.ui->defaultMaterial();
    engine::UIMesh mesh;
    for (auto _ : state) {
        dev.ResetStats();
        engine::ui_detail::ForEachGraphic(*s.canvas, [&](engine::Graphic& g) {
            mesh.Clear();
            g.Populate(mesh);
            if (mesh.indices.empty()) return;
            auto m = g.drawMaterial();
            if (!m) {
                m = material;
                m->SetMainTexture(engine::Texture2D::White());
            }
            dev.DrawGeometry(mesh.vertices, mesh.indices, *m);
        });
        dev.Finish();
    }
    g_perGraphic = dev.stats().drawCalls;
    state.counters["draws"] = g_perGraphic;
}

BENCHMARK(BM_UISystemDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UIPrepare_Unchanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UIPrepare_OneTextChanges)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneDrawPerGraphic)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    std::printf("draw calls per frame: batched %d, one per graphic %d\n", g_batched, g_perGraphic);
    benchmark::Shutdown();
    return 0;
}
