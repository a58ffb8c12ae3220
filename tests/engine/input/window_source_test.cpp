// The real path, through SDL and a headless window. Kept apart from the sanitizer run: the GL driver
// behind the window leaks by design.
#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/input/input.h"
#include "engine/input/window_source.h"

namespace engine {
namespace {

// The real path: SDL events through a headless window reach the facade.
TEST(WindowSourceTest, WindowEventsReachTheFacade) {
    WindowConfig cfg;
    cfg.width = 100;
    cfg.height = 200;
    cfg.headless = true;
    auto w = Window::Create(cfg);
    Input input(MakeWindowInputSource(*w, PointerMode::Mouse));
    EXPECT_FALSE(Input::PointerIsTouch());

    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 10;
    e.button.y = 150;
    SDL_PushEvent(&e);
    SDL_Event esc{};
    esc.type = SDL_KEYDOWN;
    esc.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&esc);
    w->PollEvents();
    input.NextFrame();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetKeyDown(kKeyEscape));
    EXPECT_EQ(Input::mousePosition(), glm::vec2(10, 49));  // rows count from the bottom

    input.SetSource(MakeWindowInputSource(*w, PointerMode::TouchFromMouse));
    e.type = SDL_MOUSEBUTTONUP;
    SDL_PushEvent(&e);
    w->PollEvents();
    input.NextFrame();
    EXPECT_TRUE(Input::PointerIsTouch());
    EXPECT_FALSE(Input::GetKeyDown(kKeyEscape));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
}

}  // namespace
}  // namespace engine
