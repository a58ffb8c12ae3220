/*
 * Shows the engine log in an ImGui window and turns clicks, typing and the back-quote key into
 * fold and filter state. Enabling the component adds a panel and a key listener, and disabling it
 * takes them away. When the layer calls Draw, the view is refreshed first and DrawWindow then
 * works from that copy.
 */
#include "engine/console/log_console.h"

#include <cstring>
#include <stdexcept>

#include <SDL.h>
#include <imgui.h>

#include "engine/console/imgui_layer.h"
#include "engine/platform/sdl_events.h"
#include "engine/render/render_system.h"

namespace engine {
namespace {

ImVec4 LevelColour(log::Level level) {
    switch (level) {
        case log::Level::Warning:
            return {1.0f, 0.85f, 0.2f, 1};
        case log::Level::Error:
            return {1.0f, 0.3f, 0.3f, 1};
        case log::Level::Info:
        default:
            return {0.88f, 0.88f, 0.88f, 1};
    }
}

}  // namespace

LogConsole::LogConsole() {
    imgui_layer::Retain();
}

LogConsole::~LogConsole() {
    // Covers an object destroyed while still enabled, since both callbacks capture this. After an
    // earlier OnDisable the ids are zero and nothing is removed twice.
    OnDisable();
    imgui_layer::Release();
}

void LogConsole::OnEnable() {
    RenderSystem* rs = RenderSystem::Current();
    // A nonzero panel_ means the console is already installed; going on would add a second panel
    // and a second listener, which would toggle twice per press.
    if (!rs || panel_) return;
    panel_ = imgui_layer::AddPanel(0, [this] { Draw(); });
    eventListener_ = AddSdlEventListener(rs->window(), [this](const SDL_Event& e) {
        // Repeats are ignored, so holding the key down flips the console once.
        if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_BACKQUOTE && !e.key.repeat) Toggle();
    });
}

void LogConsole::OnDisable() {
    drew_ = false;
    if (RenderSystem* rs = RenderSystem::Current(); rs && eventListener_)
        RemoveSdlEventListener(rs->window(), eventListener_);
    if (panel_) imgui_layer::RemovePanel(panel_);
    panel_ = eventListener_ = 0;
}

void LogConsole::Draw() {
    drew_ = false;
    // The layer draws from a copy of its panel list, so a console switched off by another panel
    // can still be called in that frame.
    if (!isActiveAndEnabled()) return;
    view_.Refresh();
    DrawWindow();
    drew_ = true;
}

void LogConsole::DrawWindow() {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    if (!open_) {
        ImGui::SetNextWindowPos(ImVec2(display.x - 8, 8), ImGuiCond_Always, ImVec2(1, 0));
        ImGui::Begin(
            "##log-folded", nullptr,
            ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove);
        if (ImGui::Button("Log")) open_ = true;
        ImGui::End();
        return;
    }
    ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(display.x, display.y * 0.45f), ImGuiCond_Always);
    ImGui::Begin("Log", nullptr,
                 ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse);
    // Takes effect in the next frame; the rest of this window still draws, which keeps Begin and
    // End paired.
    if (ImGui::Button("Hide")) open_ = false;
    ImGui::SameLine();
    if (ImGui::Button("Clear")) view_.Clear();
    ImGui::SameLine();
    ImGui::Checkbox("Info", &filter_.info);
    ImGui::SameLine();
    ImGui::Checkbox("Warning", &filter_.warning);
    ImGui::SameLine();
    ImGui::Checkbox("Error", &filter_.error);
    // The filter can also be changed through filter(), so the edit buffer is refilled when the two
    // differ. It takes at most 127 characters, leaving the last byte for the terminator.
    if (filter_.text != textBuffer_.data()) {
        std::strncpy(textBuffer_.data(), filter_.text.c_str(), textBuffer_.size() - 1);
        textBuffer_.back() = '\0';
    }
    ImGui::SetNextItemWidth(-1);
    if (ImGui::InputTextWithHint("##filter", "filter", textBuffer_.data(), textBuffer_.size()))
        filter_.text = textBuffer_.data();
    ImGui::Separator();

    ImGui::BeginChild("lines", ImVec2(0, 0), false, ImGuiWindowFlags_HorizontalScrollbar);
    // Collected after the Clear button has been handled, so no index refers to a line that was
    // just dropped.
    const auto visible = view_.Visible(filter_);
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(visible.size()));
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            const log::Line& line = view_.lines()[visible[static_cast<std::size_t>(i)]];
            ImGui::PushStyleColor(ImGuiCol_Text, LevelColour(line.level));
            // Drawn unformatted, so a percent sign in a log line appears as it is.
            ImGui::TextUnformatted(line.text.c_str(), line.text.c_str() + line.text.size());
            ImGui::PopStyleColor();
        }
    }
    clipper.End();
    // Follow new lines only while the reader is at the bottom; scrolling up holds the view still.
    if (followTail_) ImGui::SetScrollHereY(1.0f);
    // One pixel of slack counts as the bottom: with a maximum of 500, a scroll position of 499
    // still follows.
    followTail_ = ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 1.0f;
    ImGui::EndChild();
    ImGui::End();
}

}  // namespace engine
