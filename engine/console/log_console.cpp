#include "engine/console/log_console.h"

#include <cstring>
#include <stdexcept>

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include "engine/platform/sdl_events.h"
#include "engine/render/render_system.h"
#include "engine/ui/event_system.h"

namespace engine {
namespace {

// One Dear ImGui context for the process, made on the window's GL context the first time a console
// shows and kept while any console exists.
struct ImGuiHost {
    bool ready = false;
    int consoles = 0;

    bool Ensure() {
        if (ready) return true;
        SDL_Window* window = SDL_GL_GetCurrentWindow();
        SDL_GLContext context = SDL_GL_GetCurrentContext();
        if (!window || !context) return false;
        IMGUI_CHECKVERSION();
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;  // no imgui.ini dropped into the working folder
        io.LogFilename = nullptr;
        ImGui::StyleColorsDark();
        ImGui::GetStyle().Alpha = 0.92f;
        ImGui_ImplSDL2_InitForOpenGL(window, context);
        ImGui_ImplOpenGL3_Init("#version 330 core");
        ready = true;
        return true;
    }
    void Shutdown() {
        if (!ready) return;
        // The GL objects die with their context; only a live one may be asked to delete them.
        if (SDL_GL_GetCurrentContext()) ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
        ready = false;
    }
};

ImGuiHost& Host() {
    static ImGuiHost host;
    return host;
}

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
    ++Host().consoles;
}

LogConsole::~LogConsole() {
    OnDisable();
    if (--Host().consoles == 0) Host().Shutdown();
}

void LogConsole::OnEnable() {
    RenderSystem* rs = RenderSystem::Current();
    if (!rs || overlay_) return;
    overlay_ = rs->AddOverlay(overlay_order::kConsole, [this](gfx::Device& d) { Draw(d); });
    eventListener_ = AddSdlEventListener(rs->window(), [this](const SDL_Event& e) {
        if (!Host().ready) return;
        ImGui_ImplSDL2_ProcessEvent(&e);
        if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_BACKQUOTE && !e.key.repeat) Toggle();
    });
    // Presses on the console must not reach the user interface or the game below it.
    pointerClaim_ = EventSystem::AddPointerClaim([](const Vector2&) {
        return Host().ready && ImGui::GetCurrentContext() && ImGui::GetIO().WantCaptureMouse;
    });
}

void LogConsole::OnDisable() {
    drew_ = false;
    if (RenderSystem* rs = RenderSystem::Current()) {
        if (overlay_) rs->RemoveOverlay(overlay_);
        if (eventListener_) RemoveSdlEventListener(rs->window(), eventListener_);
    }
    if (pointerClaim_) EventSystem::RemovePointerClaim(pointerClaim_);
    overlay_ = eventListener_ = pointerClaim_ = 0;
}

void LogConsole::Draw(gfx::Device& device) {
    (void)device;
    drew_ = false;
    if (!isActiveAndEnabled() || !Host().Ensure()) return;
    view_.Refresh();
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    DrawWindow();
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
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
    if (ImGui::Button("Hide")) open_ = false;
    ImGui::SameLine();
    if (ImGui::Button("Clear")) view_.Clear();
    ImGui::SameLine();
    ImGui::Checkbox("Info", &filter_.info);
    ImGui::SameLine();
    ImGui::Checkbox("Warning", &filter_.warning);
    ImGui::SameLine();
    ImGui::Checkbox("Error", &filter_.error);
    if (filter_.text != textBuffer_.data()) {
        std::strncpy(textBuffer_.data(), filter_.text.c_str(), textBuffer_.size() - 1);
        textBuffer_.back() = '\0';
    }
    ImGui::SetNextItemWidth(-1);
    if (ImGui::InputTextWithHint("##filter", "filter", textBuffer_.data(), textBuffer_.size()))
        filter_.text = textBuffer_.data();
    ImGui::Separator();

    ImGui::BeginChild("lines", ImVec2(0, 0), false, ImGuiWindowFlags_HorizontalScrollbar);
    const auto visible = view_.Visible(filter_);
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(visible.size()));
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            const log::Line& line = view_.lines()[visible[static_cast<std::size_t>(i)]];
            ImGui::PushStyleColor(ImGuiCol_Text, LevelColour(line.level));
            ImGui::TextUnformatted(line.text.c_str(), line.text.c_str() + line.text.size());
            ImGui::PopStyleColor();
        }
    }
    clipper.End();
    // Follow new lines only while the reader is at the bottom; scrolling up holds the view still.
    if (followTail_) ImGui::SetScrollHereY(1.0f);
    followTail_ = ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 1.0f;
    ImGui::EndChild();
    ImGui::End();
}

}  // namespace engine
