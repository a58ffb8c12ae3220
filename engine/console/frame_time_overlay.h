// FrameTimeOverlay: a small panel over the game that splits the frame time into the parts that
// engine/core/frame_timing.h tells apart (scripts, shell, physics, rendering): for each part the
// average over the last second of frames and its share of the slowest of them, with the whole frame
// against the time a phone frame may take. The numbers are kept apart from the drawing, so that tests
// read them without a screen. Hidden until shown; the app toggles it with a key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "engine/core/frame_timing.h"
#include "engine/core/subsystem.h"

namespace engine {

// The splits of the latest frames.
class FrameTimeStats {
public:
    static constexpr std::size_t kFrames = 60;

    void Add(const frame_timing::Split& frame);
    void Clear() { frames_.clear(); }
    std::size_t Count() const { return frames_.size(); }
    // Part by part over the frames held; all zero when none is.
    frame_timing::Split Average() const;
    // The frame with the longest total.
    frame_timing::Split Worst() const;
    frame_timing::Split Last() const { return frames_.empty() ? frame_timing::Split{} : frames_.back(); }

private:
    std::deque<frame_timing::Split> frames_;
};

class FrameTimeOverlay final : public Subsystem {
public:
    // What a phone frame may spend: a 60 Hz frame less the share a phone's system takes.
    static constexpr double kBudgetMs = 10.8;

    FrameTimeOverlay();
    ~FrameTimeOverlay() override;
    FrameTimeOverlay(const FrameTimeOverlay&) = delete;
    FrameTimeOverlay& operator=(const FrameTimeOverlay&) = delete;

    bool visible() const { return visible_; }
    void SetVisible(bool visible);
    void Toggle() { SetVisible(!visible_); }
    const FrameTimeStats& stats() const { return stats_; }

    // Frame step 2: takes the split of the frame before.
    void Poll() override;

private:
    void Draw();

    FrameTimeStats stats_;
    bool visible_ = false;
    std::uint64_t shownAt_ = 0;  // the engine's frame count when it was shown
    int panel_ = 0;
};

}  // namespace engine
