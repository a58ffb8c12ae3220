// One hidden window and render device shared by a test binary: opening a context per test would
// cost more than the tests themselves. Tests that need their own device destroy this one first.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "engine/platform/window.h"
#include "engine/render/device.h"

namespace engine::test {

inline constexpr int kFrameSize = 64;

struct GlContext {
    std::unique_ptr<Window> window;
    std::unique_ptr<gfx::Device> device;

    static GlContext& Get() {
        static GlContext c;
        if (!c.device) c.Open();
        return c;
    }
    void Open() {
        device.reset();
        window.reset();
        WindowConfig cfg;
        cfg.width = kFrameSize;
        cfg.height = kFrameSize;
        cfg.headless = true;
        window = Window::Create(cfg);
        device = std::make_unique<gfx::Device>(*window);
    }
    void Close() {
        device.reset();
        window.reset();
    }
};

class GlTest : public ::testing::Test {
protected:
    gfx::Device& device() { return *GlContext::Get().device; }
    Window& window() { return *GlContext::Get().window; }
};

}  // namespace engine::test
