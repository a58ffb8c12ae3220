// The game's window with its OpenGL 3.3 core context (SDL2). Headless runs use SDL's offscreen
// driver, which renders real frames through EGL on the software rasteriser, so tests and CI see
// the same pixels as a desktop run.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/platform/raw_input.h"
#include "engine/platform/screen.h"

namespace engine {

// A phone held upright (a 19.5:9 screen at 40 %), so desktop runs show the portrait layout.
inline constexpr int kPhoneWindowWidth = 432;
inline constexpr int kPhoneWindowHeight = 936;

struct WindowConfig {
    int width = kPhoneWindowWidth;
    int height = kPhoneWindowHeight;
    bool headless = false;
    // Emulates a notch or system bars: becomes the screen's safe area (pixels, origin bottom-left).
    std::optional<ScreenRect> safeArea;
    std::string title = "vok";
    bool vsync = true;
};

// Reads "WIDTHxHEIGHT" (for example "1080x2340"); empty unless both are whole numbers from 1 to
// 16384.
std::optional<std::pair<int, int>> ParseWindowSize(std::string_view text);

class Window {
public:
    // Opens the window and makes its context current. Throws std::runtime_error when SDL or the
    // driver cannot give a 3.3 core context.
    static std::unique_ptr<Window> Create(const WindowConfig& config);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Drawable size in pixels (may differ from the requested size on high-density displays).
    int Width() const;
    int Height() const;
    bool Headless() const;

    void MakeCurrent();
    void SwapBuffers();

    // Drains the platform's event queue: updates Input() and hands every event to the listeners
    // registered through engine/platform/sdl_events.h. Call once per frame.
    void PollEvents();
    const RawInput& Input() const;
    RawInput& MutableInput();

    // The GL entry-point lookup of this window's context, for the render module's loader.
    static void* GetProcAddress(const char* name);

    // Opaque outside the platform module; lets its other files reach the event listeners.
    struct Impl;
    Impl& Internals() const { return *impl_; }

private:
    explicit Window(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
