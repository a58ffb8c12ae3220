// SkeletonPlayer: one posed, playing instance of a 2D skeleton, held by the component that draws it
// (UISkeleton on a canvas, WorldSkeleton in the scene). The animation system advances it once a frame
// while its component is active and enabled.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/anim/skeleton_state.h"
#include "engine/core/behaviour.h"

namespace engine {

class SkeletonPlayer {
public:
    explicit SkeletonPlayer(Behaviour& owner);
    ~SkeletonPlayer();
    SkeletonPlayer(const SkeletonPlayer&) = delete;
    SkeletonPlayer& operator=(const SkeletonPlayer&) = delete;

    const std::shared_ptr<SkeletonData>& data() const { return data_; }
    // A new pose and animation state for `data` (null: none), in the setup pose.
    void SetData(std::shared_ptr<SkeletonData> data);
    // Null without a skeleton.
    AnimationState* state() { return state_.get(); }
    const SkeletonPose* pose() const { return pose_.get(); }

    // Played on track 0 at the first step, unless something was set on it before.
    std::string startAnimation;
    bool startLoop = true;

    Behaviour* owner() const { return &owner_; }
    bool Playing() const;
    // Advances the tracks, then poses the skeleton.
    void Advance(float dt);

    // Each visible slot in drawing order: its corners in skeleton units (bottom-left, bottom-right,
    // top-right, top-left), the attachment's texture coordinates (u0, v0, u1, v1) and the slot's colour.
    void ForEachQuad(
        const std::function<void(const Vector2* corners, const Vector4& uv, const Color& color)>& fn) const;

private:
    Behaviour& owner_;
    std::shared_ptr<SkeletonData> data_;
    // Shared so that a completion listener replacing the skeleton (or destroying the component) does not
    // pull the state from under its own update.
    std::shared_ptr<SkeletonPose> pose_;
    std::shared_ptr<AnimationState> state_;
    bool started_ = false;
};

}  // namespace engine
