// A headless window with the render and user-interface systems on it, for tests that draw a frame
// and read it back.
#pragma once

#include <memory>

#include "engine/core/engine.h"
#include "engine/platform/window.h"
#include "engine/render/render_system.h"
#include "engine/ui/ui_system.h"

namespace engine::test {

struct HeadlessScreen {
    std::unique_ptr<Window> window;
    std::unique_ptr<RenderSystem> rs;
    std::unique_ptr<UISystem> ui;

    // Opens a w x h screen whose render system runs in `e`'s frame, closing the one open before.
    void Open(Engine& e, int w, int h) {
        Close();
        WindowConfig cfg;
        cfg.width = w;
        cfg.height = h;
        cfg.headless = true;
        window = Window::Create(cfg);
        rs = std::make_unique<RenderSystem>(*window);
        rs->present = false;
        ui = std::make_unique<UISystem>(*rs);
        e.AddSubsystem(rs.get());
        engine_ = &e;
    }
    void Close() {
        if (engine_ && rs) engine_->RemoveSubsystem(rs.get());
        engine_ = nullptr;
        ui.reset();
        rs.reset();
        window.reset();
    }
    ~HeadlessScreen() { Close(); }

private:
    Engine* engine_ = nullptr;
};

}  // namespace engine::test
