/*
 * Keeps a sliding window of frame splits and draws its average and worst frame as an ImGui panel.
 * Poll feeds the window while the overlay is visible, and Draw, called back by the ImGui layer,
 * only reads it. SetVisible adds and removes the panel, while the object's lifetime holds the
 * shared ImGui context.
 */
#include "engine/console/frame_time_overlay.h"

#include <cstdio>

#include <imgui.h>

#include "engine/console/imgui_layer.h"
#include "engine/core/engine.h"

namespace engine {

using frame_timing::Part;
using frame_timing::Split;

void FrameTimeStats::Add(const Split& frame) {
    frames_.push_back(frame);
    while (frames_.size() > kFrames) frames_.pop_front();
}

Split FrameTimeStats::Average() const {
    Split out;
    if (frames_.empty()) return out;
    for (const Split& f : frames_)
        for (std::size_t i = 0; i < frame_timing::kParts; ++i) out.ms[i] += f.ms[i];
    for (double& part : out.ms) part /= static_cast<double>(frames_.size());
    return out;
}

// Picks one whole frame by its total, so the parts belong together and are not each part's own
// maximum. Among equal totals the earliest frame wins.
Split FrameTimeStats::Worst() const {
    Split worst;
    for (const Split& f : frames_)
        if (f.Total() > worst.Total()) worst = f;
    return worst;
}

FrameTimeOverlay::FrameTimeOverlay() {
    imgui_layer::Retain();
}

FrameTimeOverlay::~FrameTimeOverlay() {
    // The panel's draw callback captures this, so it has to go before the object does.
    SetVisible(false);
    imgui_layer::Release();
}

void FrameTimeOverlay::SetVisible(bool visible) {
    visible_ = visible;
    // AddPanel returns 0 without a renderer; visible_ is then true with no panel, and a later
    // SetVisible(true) tries again.
    if (visible && !panel_) {
        stats_.Clear();  // a fresh reading, not what the frames before the overlay showed
        const Engine* e = Engine::Current();
        shownAt_ = e ? e->time().frameCount : 0;
        panel_ = imgui_layer::AddPanel(10, [this] { Draw(); });
    } else if (!visible && panel_) {
        imgui_layer::RemovePanel(panel_);
        panel_ = 0;
    }
}

void FrameTimeOverlay::Poll() {
    // Each frame takes the one before, which has ended: the frames from the one after it was shown.
    const Engine* e = Engine::Current();
    // Shown at count 100, the poll at 101 would still read frame 100, so the first split taken is
    // at 102.
    if (visible_ && e && e->time().frameCount > shownAt_ + 1) stats_.Add(frame_timing::LastFrame());
}

void FrameTimeOverlay::Draw() {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // The pivot (0, 1) pins the bottom-left corner, so the auto-sized window grows upwards and to
    // the right.
    ImGui::SetNextWindowPos(ImVec2(8, display.y - 8), ImGuiCond_Always, ImVec2(0, 1));
    ImGui::SetNextWindowBgAlpha(0.75f);
    ImGui::Begin("##frame-time", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoFocusOnAppearing);
    const Split average = stats_.Average();
    const Split worst = stats_.Worst();
    char line[96];
    std::snprintf(line, sizeof line, "frame %5.2f ms  worst %5.2f ms", average.Total(), worst.Total());
    ImGui::TextUnformatted(line);
    char budget[32];
    std::snprintf(budget, sizeof budget, "of %.1f ms", kBudgetMs);
    // The bar's fraction is average over budget: 5.4 ms of 10.8 fills half.
    ImGui::ProgressBar(static_cast<float>(average.Total() / kBudgetMs), ImVec2(220, 0), budget);
    for (std::size_t i = 0; i < frame_timing::kParts; ++i) {
        std::snprintf(line, sizeof line, "%-9s %5.2f ms  (worst frame %5.2f)",
                      frame_timing::PartName(static_cast<Part>(i)), average.ms[i], worst.ms[i]);
        ImGui::TextUnformatted(line);
    }
    ImGui::End();
}

}  // namespace engine
