// Frame checks for user-interface tests. The render module's golden-image helper works on its pixel
// buffer type, whose name collides with the UI's Image component, so the two meet only in
// screen_check.cpp.
#pragma once

#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <glm/vec4.hpp>

namespace engine::test {

// The screen's back buffer against tests/<module>/golden/<name>.png.
::testing::AssertionResult ScreenMatchesGolden(const std::string& module, const std::string& name,
                                               int threshold = 12, double maxFraction = 0.01);
// One pixel of the back buffer, origin bottom-left, as 0..255 channels.
glm::ivec4 ScreenPixel(int x, int y);
// How many pixels of the back buffer satisfy `test` (channels 0..255).
int CountScreenPixels(const std::function<bool(const glm::ivec4&)>& test);

}  // namespace engine::test
