/*
 * Registers two script classes, engine.Screen and engine.Application, made up of static members
 * only. The screen's properties go straight to Screen's functions, while the application's are
 * small lambdas that look up the current engine or settings store at each call, so registration
 * needs neither to exist. With no engine, quitting throws; with no store, the data path is empty.
 * The platform name is fixed when the code is compiled.
 */
#include "engine/platform/bind/bind_platform.h"

#include <stdexcept>
#include <string>

#include "engine/core/engine.h"
#include "engine/lua/bind.h"
#include "engine/lua/bind/rect_stack.h"
#include "engine/platform/screen.h"
#include "engine/prefs/prefs.h"

namespace engine::lua {
namespace {

// These class tables are all statics.
struct ScreenTable {};
struct ApplicationTable {};

// Android has to be tested before Linux, because compilers for Android define __linux__ as well.
const char* PlatformName() {
#if defined(__ANDROID__)
    return "Android";
#elif defined(__APPLE__)
    return "macOS";
#elif defined(_WIN32)
    return "Windows";
#elif defined(__linux__)
    return "Linux";
#else
    return "unknown";
#endif
}

}  // namespace

void RegisterEnginePlatform() {
    // Makes a second call do nothing. Both classes are registered together, so looking for one is
    // enough.
    if (reflect::Registry::Global().Has<ScreenTable>()) return;
    NameRect<ScreenRect>();

    Class<ScreenTable>("engine.Screen")
        .Doc("The screen the game draws to, in pixels; y counts up from the bottom edge.")
        .StaticProperty("width", &Screen::Width)
        .Doc("In pixels.")
        .StaticProperty("height", &Screen::Height)
        .Doc("In pixels.")
        .StaticProperty("safeArea", &Screen::SafeArea)
        .Doc("The part of the screen outside notches and system bars: where buttons stay reachable.");

    Class<ApplicationTable>("engine.Application")
        .Doc("The running game.")
        .Static("Quit",
                [] {
                    Engine* e = Engine::Current();
                    if (!e) throw std::logic_error("no engine is running");
                    e->RequestQuit();
                })
        .Doc("Ends the game after the current frame.")
        .StaticProperty("platform", [] { return std::string(PlatformName()); })
        .Doc("\"Android\", \"Linux\", \"Windows\" or \"macOS\".")
        .StaticProperty("isMobilePlatform", [] { return std::string(PlatformName()) == "Android"; })
        .Doc("Whether it runs on a phone.")
        // The app keeps the user's data (the settings store, the content cache) in one folder; the
        // store's place names it.
        .StaticProperty("persistentDataPath",
                        [] {
                            const Prefs* p = Prefs::Current();
                            // The folder is the store's file path without its last part: a file at
                            // data/game/prefs would give data/game.
                            return p ? p->File().parent_path().string() : std::string();
                        })
        .Doc("The folder of the user's data, which survives updates; empty when the game keeps none.");
}

}  // namespace engine::lua
