#include "engine/console/imgui_layer.h"

#include <algorithm>
#include <map>
#include <utility>

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include "engine/platform/sdl_events.h"
#include "engine/render/render_system.h"
#include "engine/ui/event_system.h"

namespace engine::imgui_layer {
namespace {

struct Layer {
    bool ready = false;  // the context exists
    int holders = 0;
    std::map<std::pair<int, int>, std::function<void()>> panels;  // (order, id) -> draw
    int nextId = 1;
    RenderSystem* renderer = nullptr;  // where the overlay and the event listener are installed
    int overlay = 0;
    int eventListener = 0;
    int pointerClaim = 0;
    bool drew = false;

    // Made on the window's GL context the first time a panel draws.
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

    void Draw() {
        drew = false;
        if (panels.empty() || !Ensure()) return;
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        ImGui::NewFrame();
        // A panel may remove itself or another while drawing: draw from a copy.
        std::vector<std::function<void()>> draws;
        draws.reserve(panels.size());
        for (auto& [key, draw] : panels) draws.push_back(draw);
        for (auto& draw : draws) draw();
        ImGui::Render();
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        drew = true;
    }

    void Install() {
        RenderSystem* rs = RenderSystem::Current();
        if (!rs || overlay) return;
        renderer = rs;
        overlay = rs->AddOverlay(overlay_order::kConsole, [this](gfx::Device&) { Draw(); });
        eventListener = AddSdlEventListener(rs->window(), [this](const SDL_Event& e) {
            if (ready) ImGui_ImplSDL2_ProcessEvent(&e);
        });
        pointerClaim = EventSystem::AddPointerClaim([this](const Vector2&) {
            return ready && ImGui::GetCurrentContext() && ImGui::GetIO().WantCaptureMouse;
        });
    }
    void Uninstall() {
        drew = false;
        // The renderer may have gone before the last panel (a test closing its screen first).
        if (RenderSystem* rs = RenderSystem::Current(); rs && rs == renderer) {
            if (overlay) rs->RemoveOverlay(overlay);
            if (eventListener) RemoveSdlEventListener(rs->window(), eventListener);
        }
        if (pointerClaim) EventSystem::RemovePointerClaim(pointerClaim);
        renderer = nullptr;
        overlay = eventListener = pointerClaim = 0;
    }
};

Layer& L() {
    static Layer layer;
    return layer;
}

}  // namespace

void Retain() {
    ++L().holders;
}

void Release() {
    Layer& l = L();
    if (--l.holders > 0) return;
    l.holders = 0;
    if (l.panels.empty()) l.Shutdown();
}

int AddPanel(int order, std::function<void()> draw) {
    Layer& l = L();
    if (!RenderSystem::Current()) return 0;
    l.Install();
    const int id = l.nextId++;
    l.panels.emplace(std::make_pair(order, id), std::move(draw));
    return id;
}

void RemovePanel(int id) {
    Layer& l = L();
    const auto it = std::find_if(l.panels.begin(), l.panels.end(),
                                 [id](const auto& entry) { return entry.first.second == id; });
    if (it == l.panels.end()) return;
    l.panels.erase(it);
    if (!l.panels.empty()) return;
    l.Uninstall();
    if (l.holders == 0) l.Shutdown();
}

bool DrewLastFrame() {
    return L().drew;
}

}  // namespace engine::imgui_layer
