// The one Dear ImGui context of the process and the one render overlay that draws it. Each panel (the
// log console, the frame-time overlay) adds a draw function, and every panel draws inside the same
// ImGui frame, so the pointer and the keys reach all of them alike however many there are. Presses
// that land on a panel are kept from the user interface and the game below.
#pragma once

#include <functional>

namespace engine::imgui_layer {

// Keeps the context, once made, for as long as one holder retains it: a panel that comes and goes
// (an object switched off and on) must not rebuild the context and its font atlas every time.
void Retain();
void Release();

// Adds a panel that draws every frame while it stays added; `draw` runs between ImGui::NewFrame and
// ImGui::Render, panels of a lower `order` first. The first panel installs the overlay on the current
// render system and returns 0 when there is none (a run without a screen draws nothing).
int AddPanel(int order, std::function<void()> draw);
void RemovePanel(int id);

// Whether the layer drew an ImGui frame in the latest rendered frame.
bool DrewLastFrame();

}  // namespace engine::imgui_layer
