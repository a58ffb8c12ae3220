// The screen the game draws to: its size in pixels and its safe area (the part outside notches and
// system bars). The window keeps the size current; tests and the command line may force a safe area
// to emulate a phone.
#pragma once

#include <optional>
#include <string_view>

namespace engine {

// A rectangle in screen pixels, y measured from the bottom edge.
struct ScreenRect {
    float x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

class Screen {
public:
    static int Width();
    static int Height();
    // The forced safe area when one is set, otherwise the whole screen. A forced area is clipped to
    // the screen, so a stale override can never report pixels that do not exist.
    static ScreenRect SafeArea();

    // Called by the window whenever its drawable size changes; tests without a window call it too.
    static void SetSize(int width, int height);
    static void SetSafeAreaOverride(std::optional<ScreenRect> area);
    static std::optional<ScreenRect> SafeAreaOverride();
};

// Reads "x,y,width,height" (pixels, y from the bottom), as given on the command line. Empty for
// text that is not four finite numbers or has a negative size.
std::optional<ScreenRect> ParseScreenRect(std::string_view text);

}  // namespace engine
