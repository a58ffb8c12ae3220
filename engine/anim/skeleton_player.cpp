#include "engine/anim/skeleton_player.h"

#include "engine/anim/animation_system.h"

namespace engine {

SkeletonPlayer::SkeletonPlayer(Behaviour& owner) : owner_(owner) {
    LiveSkeletonPlayers().Add(this);
}

SkeletonPlayer::~SkeletonPlayer() {
    LiveSkeletonPlayers().Remove(this);
}

void SkeletonPlayer::SetData(std::shared_ptr<SkeletonData> data) {
    if (state_) state_->ClearTracks();
    data_ = std::move(data);
    pose_.reset();
    state_.reset();
    started_ = false;
    ++serial_;
    if (!data_) return;
    pose_ = std::make_shared<SkeletonPose>(*data_);
    pose_->UpdateWorld();
    state_ = std::make_shared<AnimationState>(data_);
}

bool SkeletonPlayer::Playing() const {
    return data_ && owner_.isActiveAndEnabled() && !owner_.IsMarkedForDestroy();
}

void SkeletonPlayer::Advance(float dt) {
    if (!data_) return;
    if (!started_) {
        started_ = true;
        if (!startAnimation.empty() && !state_->GetCurrent(0))
            state_->SetAnimation(0, startAnimation, startLoop);
    }
    // Listeners may replace the skeleton or destroy the component: what they run in is kept until they
    // return, and this player is touched again only when it still exists and plays the same state.
    const Ref<Behaviour> alive(&owner_);
    const auto state = state_;
    const auto pose = pose_;
    const auto data = data_;
    state->Update(dt);
    if (alive && state_ == state) {
        state->Apply(*pose);
        ++serial_;
    }
}

}  // namespace engine
