#include "engine/platform/driver_preload.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

namespace engine {
namespace {

DriverPreload* g_current = nullptr;

// Whether SDL will open a headless window on its offscreen driver, whose GL comes from EGL.
bool UsesOffscreenEgl(const WindowConfig& config) {
    if (!config.headless) return false;
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return !driver || !*driver || std::strcmp(driver, "offscreen") == 0;
}

// Initialises the EGL display that SDL's offscreen driver picks: the first device whose display
// initialises. The display is left initialised, so that SDL's own eglInitialize of it finds it ready.
// Nothing is reported from here: a driver that cannot be loaded fails again in Window::Create, which
// says why.
void LoadEglDriver() {
    // Never closed: SDL opens the same library, and the display stays in use.
    void* egl = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!egl) return;
    auto getProc = reinterpret_cast<PFNEGLGETPROCADDRESSPROC>(dlsym(egl, "eglGetProcAddress"));
    auto initialize = reinterpret_cast<PFNEGLINITIALIZEPROC>(dlsym(egl, "eglInitialize"));
    auto terminate = reinterpret_cast<PFNEGLTERMINATEPROC>(dlsym(egl, "eglTerminate"));
    if (!getProc || !initialize || !terminate) return;
    auto queryDevices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(getProc("eglQueryDevicesEXT"));
    auto platformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(getProc("eglGetPlatformDisplayEXT"));
    if (!queryDevices || !platformDisplay) return;
    constexpr EGLint kMaxDevices = 16;
    EGLDeviceEXT devices[kMaxDevices];
    EGLint count = 0;
    if (!queryDevices(kMaxDevices, devices, &count)) return;
    for (EGLint i = 0; i < count; ++i) {
        EGLDisplay display = platformDisplay(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr);
        if (display == EGL_NO_DISPLAY) continue;
        if (initialize(display, nullptr, nullptr)) return;
        terminate(display);
    }
}

}  // namespace

DriverPreload::DriverPreload(const WindowConfig& config) {
    if (!UsesOffscreenEgl(config)) return;
    Wait();  // one at a time
    thread_ = std::thread(LoadEglDriver);
    g_current = this;
}

DriverPreload::~DriverPreload() {
    if (thread_.joinable()) thread_.join();
    if (g_current == this) g_current = nullptr;
}

void DriverPreload::Wait() {
    if (!g_current) return;
    if (g_current->thread_.joinable()) g_current->thread_.join();
    g_current = nullptr;
}

}  // namespace engine
