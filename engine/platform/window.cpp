/*
 * Holds SDL's video subsystem, the window and its OpenGL context, and pumps the events. Create
 * brings these up in order and hands a finished Impl to the Window. Each PollEvents then resets
 * the frame's input, drains SDL's queue, folds every event into RawInput through ApplySdlEvent and
 * passes it to the listeners. The listener functions at the end work on the same Impl through
 * Internals. The drawable size is kept in Impl and mirrored into Screen.
 */
#include "engine/platform/window.h"

#include <charconv>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "engine/platform/driver_preload.h"
#include "engine/platform/sdl_events.h"

namespace engine {

struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool headless = false;
    int width = 0, height = 0;
    RawInput input;
    std::vector<SDL_Event> events;
    std::vector<std::pair<int, SdlEventListener>> listeners;
    int nextListener = 1;

    void RefreshSize() {
        SDL_GL_GetDrawableSize(window, &width, &height);
        Screen::SetSize(width, height);
    }

    // The context goes before the window it was made for. Either can still be null when Create
    // fails halfway. The last call balances the SDL_InitSubSystem in Create.
    ~Impl() {
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

namespace {

// The SDL error text is copied into the exception before unwinding runs ~Impl, whose own SDL calls
// could replace it.
[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what + ": " + SDL_GetError());
}

}  // namespace

std::optional<std::pair<int, int>> ParseWindowSize(std::string_view text) {
    const auto x = text.find_first_of("xX");
    if (x == std::string_view::npos) return std::nullopt;
    auto number = [](std::string_view s) -> std::optional<int> {
        int v = 0;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        // The end check refuses trailing text: "800x600x2" splits at the first x, and "600x2" then
        // fails.
        if (ec != std::errc() || end != s.data() + s.size() || v < 1 || v > 16384) return std::nullopt;
        return v;
    };
    auto w = number(text.substr(0, x)), h = number(text.substr(x + 1));
    if (!w || !h) return std::nullopt;
    return std::pair{*w, *h};
}

std::unique_ptr<Window> Window::Create(const WindowConfig& config) {
    if (config.width <= 0 || config.height <= 0) throw std::invalid_argument("window size must be positive");
    // Before the environment below changes: the driver may still be reading it.
    DriverPreload::Wait();
    if (config.headless) {
        // Only fill in what the caller left open, so CI can still pick a different driver.
        if (!std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        // Without a display EGL finds no platform unless told to go surfaceless.
        if (!std::getenv("DISPLAY")) setenv("EGL_PLATFORM", "surfaceless", 0);
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) Fail("SDL video init failed");
    // Made after SDL_InitSubSystem has succeeded, because ~Impl quits the subsystem. From here on
    // a throw releases whatever was created so far.
    auto impl = std::make_unique<Impl>();
    impl->headless = config.headless;

    // SDL reads these attributes when it creates the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= config.headless ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    impl->window = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    config.width, config.height, flags);
    if (!impl->window) Fail("SDL_CreateWindow failed");
    impl->context = SDL_GL_CreateContext(impl->window);
    if (!impl->context) Fail("OpenGL 3.3 core context not available");
    if (SDL_GL_MakeCurrent(impl->window, impl->context) != 0) Fail("SDL_GL_MakeCurrent failed");
    // Headless frames are never shown, so waiting for a vertical blank would only slow tests.
    SDL_GL_SetSwapInterval(config.vsync && !config.headless ? 1 : 0);

    impl->RefreshSize();
    // An empty config.safeArea also clears an override left by an earlier window.
    Screen::SetSafeAreaOverride(config.safeArea);
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<Window>(new Window(std::move(impl)));
}

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here because deleting impl_ needs the complete Impl, which the header only declares.
Window::~Window() = default;

int Window::Width() const {
    return impl_->width;
}
int Window::Height() const {
    return impl_->height;
}
bool Window::Headless() const {
    return impl_->headless;
}

void Window::MakeCurrent() {
    SDL_GL_MakeCurrent(impl_->window, impl_->context);
}
void Window::SwapBuffers() {
    SDL_GL_SwapWindow(impl_->window);
}

void Window::PollEvents() {
    auto& im = *impl_;
    im.events.clear();
    im.input.BeginFrame();
    int winW = 0, winH = 0;
    SDL_GetWindowSize(im.window, &winW, &winH);
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // The sizes are refreshed before the event is folded in, so the positions that follow use
        // the new height and scale.
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            im.RefreshSize();
            SDL_GetWindowSize(im.window, &winW, &winH);
        }
        // A drawable 864 wide over a window 432 wide gives a scale of 2. A zero window size falls
        // back to 1 instead of dividing by zero.
        const float sx = winW > 0 ? float(im.width) / float(winW) : 1.0f;
        const float sy = winH > 0 ? float(im.height) / float(winH) : 1.0f;
        ApplySdlEvent(im.input, e, im.width, im.height, sx, sy);
        im.events.push_back(e);
        // A listener may unregister itself; iterate over a snapshot.
        auto listeners = im.listeners;
        // With the snapshot, a listener removed during this event may still receive it, and one
        // added now first hears the next event.
        for (auto& [id, fn] : listeners) fn(e);
    }
}

const RawInput& Window::Input() const {
    return impl_->input;
}
RawInput& Window::MutableInput() {
    return impl_->input;
}

void* Window::GetProcAddress(const char* name) {
    return SDL_GL_GetProcAddress(name);
}

int AddSdlEventListener(Window& window, SdlEventListener listener) {
    auto& im = window.Internals();
    // Ids count up from 1 and are not reused, so removing a stale id does nothing.
    const int id = im.nextListener++;
    im.listeners.emplace_back(id, std::move(listener));
    return id;
}

void RemoveSdlEventListener(Window& window, int id) {
    std::erase_if(window.Internals().listeners, [id](const auto& l) { return l.first == id; });
}

// The span views the window's own vector: the next PollEvents clears it, so copy events that must
// outlive the frame.
std::span<const SDL_Event> FrameEvents(const Window& window) {
    return window.Internals().events;
}

}  // namespace engine
