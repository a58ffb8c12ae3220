// The playing side of a 2D skeleton: TrackEntry, one animation set on a track, and AnimationState, the
// tracks of one skeleton. Setting an animation on a track replaces what the track plays; a track entry's
// completion event fires each time its animation reaches its end: once for an animation that does not
// loop, at the end of every loop for one that does. Higher tracks are applied over lower ones.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/skeleton_data.h"

namespace engine {

class SkeletonPose;

class TrackEntry {
public:
    TrackEntry(int track, int animation, std::string name, bool loop)
        : track_(track), animation_(animation), name_(std::move(name)), loop_(loop) {}

    int track() const { return track_; }
    const std::string& animationName() const { return name_; }
    bool loop() const { return loop_; }
    // Seconds played (counting on past the end and across loops).
    float trackTime() const { return time_; }
    // The track has moved on to another animation (or was cleared): no more events.
    bool replaced() const { return replaced_; }

    // Adds a listener of the completion event; listeners run in the order added. Empty ones are skipped.
    TrackEntry& OnComplete(std::function<void()> fn);

private:
    friend class AnimationState;
    int track_;
    int animation_;
    std::string name_;
    bool loop_;
    float time_ = 0;
    bool done_ = false;  // a non-looping entry completed
    bool replaced_ = false;
    std::vector<std::function<void()>> complete_;
};

class AnimationState {
public:
    explicit AnimationState(std::shared_ptr<const SkeletonData> data) : data_(std::move(data)) {}

    // Plays animation `name` on `track` (0 and up, at most 16 tracks) from its start, replacing the track's
    // entry. Unknown names (or tracks) play nothing, return null and are logged once.
    std::shared_ptr<TrackEntry> SetAnimation(int track, std::string_view name, bool loop);
    std::shared_ptr<TrackEntry> GetCurrent(int track) const;
    void ClearTrack(int track);
    void ClearTracks();

    float timeScale = 1;

    // Advances every track by `dt` seconds and fires the completion events due, after every track has
    // moved. Listeners may set and clear animations, on their own track too.
    void Update(float dt);
    // Poses `pose` from its setup pose with every track's animation at its time.
    void Apply(SkeletonPose& pose) const;

private:
    void Report(const std::string& what);

    std::shared_ptr<const SkeletonData> data_;
    std::vector<std::shared_ptr<TrackEntry>> tracks_;
    std::vector<std::pair<std::shared_ptr<TrackEntry>, int>> due_;  // entries and how many completions
    std::vector<std::string> reported_;
};

inline constexpr int kMaxSkeletonTracks = 16;

// A skeleton's pose: each bone's local values and its world placement (in the skeleton's units), and each
// slot's attachment.
class SkeletonPose {
public:
    struct Bone {
        float x, y, rotation, scaleX, scaleY;
        float a, b, c, d, worldX, worldY;  // world = [a b; c d] * local + (worldX, worldY)
    };
    explicit SkeletonPose(const SkeletonData& data) : data_(&data) { SetToSetupPose(); }

    void SetToSetupPose();
    // Recomputes the world placement of every bone, parents first.
    void UpdateWorld();

    const SkeletonData& data() const { return *data_; }
    std::vector<Bone> bones;
    std::vector<int> attachments;  // per slot, into its attachments; -1: none

    // The four corners (bottom-left, bottom-right, top-right, top-left) of a slot's attachment in skeleton
    // units; false when the slot shows nothing.
    bool Corners(std::size_t slot, Vector2 out[4]) const;

private:
    const SkeletonData* data_;
};

}  // namespace engine
