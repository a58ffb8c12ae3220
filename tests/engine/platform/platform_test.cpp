/*
 * Checks the path from the platform to the game: screen geometry, command-line sizes, SDL events
 * turned into per-frame input, and headless windows. The input tests feed hand-built events to
 * ApplySdlEvent with a window size, and call BeginFrame between frames to expire what lasts only
 * one. The window tests push events through SDL's real queue instead and read them back after
 * PollEvents. Screen's size and safe-area override are static and outlive a test, so the tests
 * that set an override clear it at the end.
 */
#include <gtest/gtest.h>

#include "engine/platform/driver_preload.h"
#include "engine/platform/screen.h"
#include "engine/platform/sdl_events.h"
#include "engine/platform/window.h"

namespace engine {
namespace {

TEST(ScreenTest, SafeAreaIsTheOverrideClippedToTheScreen) {
    Screen::SetSize(1080, 2340);
    struct Case {
        std::optional<ScreenRect> set;
        ScreenRect expect;
    } cases[] = {
        {std::nullopt, {0, 0, 1080, 2340}},
        {ScreenRect{0, 0, 1080, 2250}, {0, 0, 1080, 2250}},  // a 90-pixel notch on top
        {ScreenRect{0, 60, 1080, 2200}, {0, 60, 1080, 2200}},
        {ScreenRect{-10, -10, 2000, 3000}, {0, 0, 1080, 2340}},  // larger than the screen
        {ScreenRect{0, 2300, 1080, 500}, {0, 2300, 1080, 40}},
    };
    // The result is the overlap of override and screen, not a shifted rectangle: a top of 2300
    // with height 500 keeps only the 40 pixels down to 2340.
    for (const auto& c : cases) {
        Screen::SetSafeAreaOverride(c.set);
        EXPECT_EQ(Screen::SafeArea(), c.expect);
    }
    Screen::SetSafeAreaOverride(std::nullopt);
}

// Malformed text gives nullopt rather than a partly filled value, so a missing, extra or negative
// number rejects the whole argument. NaN needs its own care, because it also compares false
// against a lower bound.
TEST(CommandLineTest, ScreenRectsAndWindowSizes) {
    struct RectCase {
        const char* text;
        std::optional<ScreenRect> expect;
    } rects[] = {
        {"0,0,1080,2250", ScreenRect{0, 0, 1080, 2250}},
        {" 0, 60.5 ,1080,2200", ScreenRect{0, 60.5f, 1080, 2200}},
        {"0,0,1080", std::nullopt},
        {"0,0,1080,2250,1", std::nullopt},
        {"0,0,-1,2250", std::nullopt},
        {"0,0,nan,2250", std::nullopt},
        {"a,b,c,d", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : rects) EXPECT_EQ(ParseScreenRect(c.text), c.expect) << c.text;

    // "0x100" must be taken as a width of 0 and refused, not as a hexadecimal number. The x may be
    // in either case, and 99999 shows that there is an upper limit too.
    struct SizeCase {
        const char* text;
        std::optional<std::pair<int, int>> expect;
    } sizes[] = {
        {"1080x2340", std::pair{1080, 2340}},
        {"432X936", std::pair{432, 936}},
        {"0x100", std::nullopt},
        {"100x", std::nullopt},
        {"100x100x1", std::nullopt},
        {"99999x100", std::nullopt},
        {"-5x100", std::nullopt},
    };
    for (const auto& c : sizes) EXPECT_EQ(ParseWindowSize(c.text), c.expect) << c.text;
}

// The event is zeroed first, so fields not set here are 0. The which argument is the mouse id, by
// which SDL marks events it made from touches.
SDL_Event MouseButton(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    e.button.which = which;
    return e;
}

// SDL gives finger positions as fractions of the window, from the top left, so ApplySdlEvent needs
// the window size to get pixels. dx and dy stay 0 here.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

TEST(RawInputTest, MouseEdgesLastOneFrameAndPositionsCountFromTheBottom) {
    RawInput in;
    ApplySdlEvent(in, MouseButton(SDL_MOUSEBUTTONDOWN, 10, 0, 0), 100, 200);
    EXPECT_TRUE(in.mouseDown[0] && in.mouseHeld[0]);
    // Row 0 of 200 becomes 200 - 1 - 0 = 199, and row 199 becomes 0 below.
    EXPECT_EQ(in.mousePosition, glm::vec2(10, 199));  // the top window row is the highest pixel row
    in.BeginFrame();
    EXPECT_FALSE(in.mouseDown[0]);
    EXPECT_TRUE(in.mouseHeld[0]);
    ApplySdlEvent(in, MouseButton(SDL_MOUSEBUTTONUP, 10, 199), 100, 200);
    EXPECT_TRUE(in.mouseUp[0]);
    EXPECT_FALSE(in.mouseHeld[0]);
    EXPECT_EQ(in.mousePosition, glm::vec2(10, 0));

    // Mouse events that SDL makes up from touches are left to the touch list.
    RawInput touchOnly;
    // Counting this press as well would report one touch twice.
    ApplySdlEvent(touchOnly, MouseButton(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_TOUCH_MOUSEID), 100, 200);
    EXPECT_FALSE(touchOnly.mouseDown[0]);
}

TEST(RawInputTest, TouchPhasesAcrossFrames) {
    RawInput in;
    ApplySdlEvent(in, Finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f), 100, 200);
    ASSERT_EQ(in.touches.size(), 1u);
    EXPECT_EQ(in.touches[0].phase, TouchPhase::Began);
    // A quarter down from the top of 200 is 50, which is 150 from the bottom; unlike the mouse
    // row, no 1 is subtracted.
    EXPECT_EQ(in.touches[0].position, glm::vec2(50, 150));
    in.BeginFrame();
    EXPECT_EQ(in.touches[0].phase, TouchPhase::Stationary);
    ApplySdlEvent(in, Finger(SDL_FINGERMOTION, 7, 0.6f, 0.25f), 100, 200);
    EXPECT_EQ(in.touches[0].phase, TouchPhase::Moved);
    // The event's own dx is 0, so the 10 pixels come from the change of position, 60 - 50.
    EXPECT_NEAR(in.touches[0].delta.x, 10, 1e-4);
    in.BeginFrame();
    ApplySdlEvent(in, Finger(SDL_FINGERUP, 7, 0.6f, 0.25f), 100, 200);
    EXPECT_EQ(in.touches[0].phase, TouchPhase::Ended);
    // An ended touch stays listed for the frame it ended in and is dropped by the next BeginFrame.
    in.BeginFrame();
    EXPECT_TRUE(in.touches.empty());

    // A tap that starts and ends between two frames still shows that it went down.
    ApplySdlEvent(in, Finger(SDL_FINGERDOWN, 8, 0.1f, 0.1f), 100, 200);
    ApplySdlEvent(in, Finger(SDL_FINGERUP, 8, 0.1f, 0.1f), 100, 200);
    ASSERT_EQ(in.touches.size(), 1u);
    EXPECT_EQ(in.touches[0].phase, TouchPhase::Ended);
    EXPECT_TRUE(in.touches[0].beganThisFrame);
}

TEST(RawInputTest, EscapeCountsOncePerPressNotPerRepeat) {
    RawInput in;
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_ESCAPE;
    ApplySdlEvent(in, e, 100, 100);
    EXPECT_TRUE(in.escapeDown);
    in.BeginFrame();
    // Only the repeat flag differs from the first press, and BeginFrame has cleared that one, so a
    // true value here could come only from the repeat.
    e.key.repeat = 1;
    ApplySdlEvent(in, e, 100, 100);
    EXPECT_FALSE(in.escapeDown);
}

TEST(WindowTest, HeadlessWindowReportsItsSizeAndForwardsEvents) {
    WindowConfig cfg;
    EXPECT_EQ(cfg.width, kPhoneWindowWidth);
    EXPECT_LT(cfg.width, cfg.height);  // portrait unless told otherwise
    cfg.width = 90;
    cfg.height = 195;
    cfg.headless = true;
    cfg.safeArea = ScreenRect{0, 0, 90, 180};
    // Creating the window also publishes its size and safe area through Screen, with no separate
    // call.
    auto w = Window::Create(cfg);
    EXPECT_EQ(w->Width(), 90);
    EXPECT_EQ(Screen::Width(), 90);
    EXPECT_EQ(Screen::Height(), 195);
    EXPECT_EQ(Screen::SafeArea(), (ScreenRect{0, 0, 90, 180}));

    int seen = 0;
    // The listener holds a reference to seen, which is destroyed before w, so it has to be removed
    // by its id before the test ends.
    const int id = AddSdlEventListener(*w, [&](const SDL_Event& e) { seen += e.type == SDL_QUIT; });
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // SDL copies the event into its queue, so the same object can be pushed again later.
    SDL_PushEvent(&quit);
    w->PollEvents();
    EXPECT_EQ(seen, 1);
    EXPECT_TRUE(w->Input().quitRequested);
    EXPECT_FALSE(FrameEvents(*w).empty());
    RemoveSdlEventListener(*w, id);
    SDL_PushEvent(&quit);
    w->PollEvents();
    EXPECT_EQ(seen, 1);
    Screen::SetSafeAreaOverride(std::nullopt);
}

TEST(WindowTest, OpensOnADriverLoadedAhead) {
    WindowConfig cfg;
    cfg.width = 64;
    cfg.height = 48;
    cfg.headless = true;
    { DriverPreload unused(cfg); }  // one that no window follows ends with its thread
    // Declared before the window, so it is destroyed after it.
    DriverPreload preload(cfg);
    auto w = Window::Create(cfg);
    EXPECT_EQ(w->Width(), 64);
    EXPECT_NE(Window::GetProcAddress("glClear"), nullptr);
}

TEST(WindowTest, RejectsEmptySize) {
    WindowConfig cfg;
    cfg.width = 0;
    cfg.headless = true;
    EXPECT_THROW(Window::Create(cfg), std::invalid_argument);
}

}  // namespace
}  // namespace engine
