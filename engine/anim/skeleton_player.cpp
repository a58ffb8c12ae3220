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
    if (alive && state_ == state) state->Apply(*pose);
}

void SkeletonPlayer::ForEachQuad(
    const std::function<void(const Vector2* corners, const Vector4& uv, const Color& color)>& fn) const {
    if (!pose_) return;
    Vector2 corners[4];
    for (std::size_t s = 0; s < data_->slots.size(); ++s) {
        if (!pose_->Corners(s, corners)) continue;
        const SkeletonSlot& slot = data_->slots[s];
        fn(corners, slot.attachments[static_cast<std::size_t>(pose_->attachments[s])].uv, slot.color);
    }
}

}  // namespace engine
