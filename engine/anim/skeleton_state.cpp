/*
 * Plays keyed animations on numbered tracks and turns them into the corner positions that get
 * drawn. Update moves each entry's clock and then runs the completion listeners. Apply reads those
 * clocks, starts from the setup pose, lets each track write over the ones before it and ends with
 * UpdateWorld. Corners reads only world placements, so local bone values changed by hand show
 * after the next UpdateWorld.
 */
#include "engine/anim/skeleton_state.h"

#include <algorithm>
#include <cmath>

#include "engine/core/errors.h"
#include "engine/core/log.h"

namespace engine {

namespace {

// The key interval of `time` in a timeline: the last key at or before it.
std::size_t KeyAt(const std::vector<float>& times, float time) {
    // The first key later than the time, less one: with keys 0, 1, 1, 2 and time 1 this gives
    // index 2, so the later of two equal keys wins. A time before the first key gives 0.
    const auto it = std::upper_bound(times.begin(), times.end(), time);
    return it == times.begin() ? 0 : static_cast<std::size_t>(it - times.begin()) - 1;
}

// Outside its keys a timeline holds its first or last value. Those early returns also keep k + 1
// within the keys below.
Vector2 Lerped(const SkeletonTimeline& t, float time) {
    if (t.times.empty()) return Vector2(0);
    if (time <= t.times.front()) return t.values.front();
    if (time >= t.times.back()) return t.values.back();
    const std::size_t k = KeyAt(t.times, time);
    const float span = t.times[k + 1] - t.times[k];
    // Keys at 1 and 3 with values 10 and 20 at time 1.5 give a weight of 0.25 and a value of 12.5.
    const float w = span > 0 ? (time - t.times[k]) / span : 1;
    // Angles are mixed as plain numbers: 350 to 10 degrees turns back through 180, not across 0.
    return t.values[k] + (t.values[k + 1] - t.values[k]) * w;
}

}  // namespace

TrackEntry& TrackEntry::OnComplete(std::function<void()> fn) {
    if (fn) complete_.push_back(std::move(fn));
    return *this;
}

void AnimationState::Report(const std::string& what) {
    // Keyed by the whole text, so a wrong name asked for every frame logs one line per state.
    if (std::find(reported_.begin(), reported_.end(), what) != reported_.end()) return;
    reported_.push_back(what);
    log::Warning("skeleton \"" + data_->Name() + "\": " + what);
}

std::shared_ptr<TrackEntry> AnimationState::SetAnimation(int track, std::string_view name, bool loop) {
    if (track < 0 || track >= kMaxSkeletonTracks) {
        Report("no track " + std::to_string(track));
        return nullptr;
    }
    const int a = data_->FindAnimation(name);
    if (a < 0) {
        Report("no animation named \"" + std::string(name) + "\"");
        return nullptr;
    }
    // Grows just far enough: setting track 3 first leaves tracks 0 to 2 null, which is why the
    // loops over tracks test each entry.
    if (tracks_.size() <= static_cast<std::size_t>(track))
        tracks_.resize(static_cast<std::size_t>(track) + 1);
    auto& slot = tracks_[static_cast<std::size_t>(track)];
    // Callers and the list of due events may still hold the old entry; the flag is what stops its
    // remaining listeners.
    if (slot) slot->replaced_ = true;
    slot = std::make_shared<TrackEntry>(track, a, std::string(name), loop);
    return slot;
}

// A finished entry stays on its track, so null means nothing was set there since the start or the
// last clear.
std::shared_ptr<TrackEntry> AnimationState::GetCurrent(int track) const {
    if (track < 0 || static_cast<std::size_t>(track) >= tracks_.size()) return nullptr;
    return tracks_[static_cast<std::size_t>(track)];
}

void AnimationState::ClearTrack(int track) {
    if (track < 0 || static_cast<std::size_t>(track) >= tracks_.size()) return;
    auto& slot = tracks_[static_cast<std::size_t>(track)];
    if (slot) slot->replaced_ = true;
    // The vector keeps its size. At the next Apply the bones this track drove fall back to other
    // tracks or the setup pose.
    slot.reset();
}

void AnimationState::ClearTracks() {
    for (std::size_t t = 0; t < tracks_.size(); ++t) ClearTrack(static_cast<int>(t));
}

void AnimationState::Update(float dt) {
    dt *= timeScale;
    // Written as a negated test so that NaN becomes 0 along with negative steps: tracks never run
    // backwards.
    if (!(dt > 0)) dt = 0;
    due_.clear();
    for (auto& entry : tracks_) {
        // A finished entry's clock stands still, while Apply goes on holding its last pose.
        if (!entry || entry->done_) continue;
        const float d = data_->animations[static_cast<std::size_t>(entry->animation_)].duration;
        const float before = entry->time_;
        entry->time_ += dt;
        int completions = 0;
        if (d <= 0) {
            // An animation of no length completes on each update while it loops, or once.
            completions = 1;
        } else if (entry->loop_) {
            // Counts the loop ends passed in this step: with a length of 2, going from 1.5 to 6.5
            // gives 3 - 0 = 3 completions. Landing exactly on an end counts once, in the step that
            // reaches it.
            completions = static_cast<int>(std::floor(entry->time_ / d) - std::floor(before / d));
        } else if (before < d && entry->time_ >= d) {
            completions = 1;
        }
        if (!entry->loop_ && completions > 0) entry->done_ = true;
        if (completions > 0 && !entry->complete_.empty()) due_.emplace_back(entry, completions);
    }
    // Listeners run after every track has moved, so that one setting an animation changes no loop above.
    for (std::size_t i = 0; i < due_.size(); ++i) {
        auto entry = due_[i].first;  // a listener may replace it on its track: keep it alive
        // The flag is tested before each repeat and each listener: if the first of 3 due
        // completions replaces the animation, the rest are dropped.
        for (int c = 0; c < due_[i].second && !entry->replaced_; ++c) {
            const std::size_t n = entry->complete_.size();  // listeners added now wait for the next event
            for (std::size_t l = 0; l < n && !entry->replaced_; ++l)
                Guarded("skeleton completion", entry->complete_[l]);
        }
    }
    // Lets go of replaced entries now instead of at the next update.
    due_.clear();
}

void AnimationState::Apply(SkeletonPose& pose) const {
    pose.SetToSetupPose();
    const SkeletonData& d = *data_;
    for (const auto& entry : tracks_) {
        if (!entry) continue;
        const SkeletonAnimation& anim = d.animations[static_cast<std::size_t>(entry->animation_)];
        float time = entry->time_;
        // With a length of 2 and a clock at 6.5, a looping entry shows 0.5 and one that does not
        // loop shows 2. A looping animation of no length takes the second branch, since fmod by 0
        // gives NaN.
        time = entry->loop_ && anim.duration > 0 ? std::fmod(time, anim.duration)
                                                 : std::min(time, anim.duration);
        for (const SkeletonTimeline& t : anim.timelines) {
            if (t.kind == SkeletonTimeline::Kind::Attachment) {
                // Attachments switch at their keys without blending. Before the first key the slot
                // keeps what the setup pose or an earlier track gave it, unlike bone timelines,
                // which hold their first value there.
                if (!t.times.empty() && time >= t.times.front())
                    pose.attachments[static_cast<std::size_t>(t.target)] =
                        t.attachments[KeyAt(t.times, time)];
                continue;
            }
            // Values are relative to the setup pose, not to earlier tracks: with a setup rotation
            // of 30, a lower track's 10 and a higher track's 20 give 50, not 60.
            const SkeletonBone& setup = d.bones[static_cast<std::size_t>(t.target)];
            SkeletonPose::Bone& b = pose.bones[static_cast<std::size_t>(t.target)];
            const Vector2 v = Lerped(t, time);
            switch (t.kind) {
                case SkeletonTimeline::Kind::Rotate:
                    b.rotation = setup.rotation + v.x;
                    break;
                case SkeletonTimeline::Kind::Translate:
                    b.x = setup.x + v.x;
                    b.y = setup.y + v.y;
                    break;
                case SkeletonTimeline::Kind::Scale:
                    b.scaleX = setup.scaleX * v.x;
                    b.scaleY = setup.scaleY * v.y;
                    break;
                case SkeletonTimeline::Kind::Attachment:
                    break;
            }
        }
    }
    // The loop wrote local values only; without this Corners would use the identity placements
    // left by the reset.
    pose.UpdateWorld();
}

void SkeletonPose::SetToSetupPose() {
    const SkeletonData& d = *data_;
    bones.resize(d.bones.size());
    for (std::size_t i = 0; i < d.bones.size(); ++i) {
        const SkeletonBone& s = d.bones[i];
        // The last six numbers are an identity world placement at the origin, a placeholder until
        // UpdateWorld runs.
        bones[i] = {s.x, s.y, s.rotation, s.scaleX, s.scaleY, 1, 0, 0, 1, 0, 0};
    }
    attachments.resize(d.slots.size());
    for (std::size_t i = 0; i < d.slots.size(); ++i) attachments[i] = d.slots[i].attachment;
}

void SkeletonPose::UpdateWorld() {
    const SkeletonData& d = *data_;
    // Relies on parents coming before children: a parent's placement must already be this pass's
    // when its child reads it.
    for (std::size_t i = 0; i < bones.size(); ++i) {
        Bone& b = bones[i];
        const float r = b.rotation * Deg2Rad;
        const float cs = std::cos(r), sn = std::sin(r);
        // Local: rotate then scale along the bone's own axes.
        const float la = cs * b.scaleX, lb = -sn * b.scaleY, lc = sn * b.scaleX, ld = cs * b.scaleY;
        const int p = d.bones[i].parent;
        if (p < 0) {
            b.a = la, b.b = lb, b.c = lc, b.d = ld, b.worldX = b.x, b.worldY = b.y;
            continue;
        }
        const Bone& pb = bones[static_cast<std::size_t>(p)];
        // The parent's matrix times the local one. Uneven scale under a turn can skew a child, so
        // four numbers are kept rather than an angle and two scales.
        b.a = pb.a * la + pb.b * lc;
        b.b = pb.a * lb + pb.b * ld;
        b.c = pb.c * la + pb.d * lc;
        b.d = pb.c * lb + pb.d * ld;
        // A parent at (10, 0) turned 90 degrees puts a child at local (5, 0) at (10, 5).
        b.worldX = pb.a * b.x + pb.b * b.y + pb.worldX;
        b.worldY = pb.c * b.x + pb.d * b.y + pb.worldY;
    }
}

bool SkeletonPose::Corners(std::size_t slot, Vector2 out[4]) const {
    const SkeletonSlot& s = data_->slots[slot];
    const int a = attachments[slot];
    if (a < 0) return false;
    const SkeletonAttachment& att = s.attachments[static_cast<std::size_t>(a)];
    const Bone& b = bones[static_cast<std::size_t>(s.bone)];
    const float r = att.rotation * Deg2Rad;
    const float cs = std::cos(r), sn = std::sin(r);
    const float hw = att.width * 0.5f, hh = att.height * 0.5f;
    // Centred on the attachment's own position. A 4 by 2 rectangle at (10, 0) turned 90 degrees
    // has its first corner, (-2, -1), at (11, -2) on the bone.
    const Vector2 local[4] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    for (int i = 0; i < 4; ++i) {
        // On the bone: the attachment's own turn, then its place; then the bone's world placement.
        const float x = att.x + local[i].x * cs - local[i].y * sn;
        const float y = att.y + local[i].x * sn + local[i].y * cs;
        out[i] = {b.a * x + b.b * y + b.worldX, b.c * x + b.d * y + b.worldY};
    }
    return true;
}

}  // namespace engine
