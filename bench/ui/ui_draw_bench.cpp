// Drawing a full-screen user interface (a grid of 300 images over a background, with 20 texts) through
// the UI system, which merges neighbours of the same material and texture into one draw, against the
// same quads drawn one call per graphic in the same run. Prints the draw calls of both at the end.
#include <benchmark/benchmark.h>

#include <cstdio>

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
        }
    }
};

Screen& Shared() {
    static Screen s;
    return s;
}

int g_batched = 0, g_perGraphic = 0;

void BM_UISystemDraw(benchmark::State& state) {
    auto& s = Shared();
    auto& dev = s.rs->device();
    for (auto _ : state) {
        dev.ResetStats();
        s.ui->Draw(dev);
        dev.ReadPixels(0, 0, 1, 1);  // wait for the frame, as presenting would
    }
    g_batched = dev.stats().drawCalls;
    state.counters["draws"] = g_batched;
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
        dev.ReadPixels(0, 0, 1, 1);
    }
    g_perGraphic = dev.stats().drawCalls;
    state.counters["draws"] = g_perGraphic;
}

BENCHMARK(BM_UISystemDraw)->Unit(benchmark::kMicrosecond);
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
