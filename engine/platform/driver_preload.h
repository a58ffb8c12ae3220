// DriverPreload: loads the graphics driver of a headless window ahead of Window::Create, on a thread of
// its own. Loading the driver's libraries (on a machine without a GPU, Mesa's software rasteriser and
// the LLVM it compiles shaders with) is most of the time a headless window takes to open; started while
// the caller reads its configuration and opens its other services, it is done or nearly done when
// Create asks for the driver. Only SDL's offscreen video driver, which runs on EGL, is prepared this
// way; for a window on a display the object does nothing.
#pragma once

#include <thread>

#include "engine/platform/window.h"

namespace engine {

class DriverPreload {
public:
    // Starts loading the driver a window of `config` would use. While the thread runs, the process's
    // environment must not be changed: the driver reads it, and reading it while it changes is not safe.
    explicit DriverPreload(const WindowConfig& config);
    // Waits for the thread: a driver still being loaded when the process ends would be torn down
    // under it.
    ~DriverPreload();
    DriverPreload(const DriverPreload&) = delete;
    DriverPreload& operator=(const DriverPreload&) = delete;

    // Waits for the preload in progress, if any; Window::Create calls it first. Main thread.
    static void Wait();

private:
    std::thread thread_;
};

}  // namespace engine
