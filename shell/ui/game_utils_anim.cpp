/*
 * Plays skeleton animations and drives animators through components looked up on the object at
 * each call, so no state is kept between calls. Both kinds of skeleton lead to the same
 * AnimationState, which lets PlaySpineAnim treat them alike.
 */
#include "shell/ui/game_utils_anim.h"

#include <utility>

#include "engine/anim/animator.h"
#include "engine/anim/skeleton_state.h"
#include "engine/anim/ui_skeleton.h"
#include "engine/anim/world_skeleton.h"
#include "engine/core/game_object.h"

namespace {

engine::AnimationState* SkeletonState(engine::GameObject* go) {
    if (!go) return nullptr;
    // When the object has both kinds, the world skeleton is not consulted, even if the state
    // returned here is null.
    if (auto* ui = go->GetComponent<engine::UISkeleton>()) return ui->state();
    if (auto* world = go->GetComponent<engine::WorldSkeleton>()) return world->state();
    return nullptr;
}

}  // namespace

void GameUtils::PlaySpineAnim(engine::GameObject* gameObject, const std::string& name, bool loop,
                              ACTION callback) {
    engine::AnimationState* state = SkeletonState(gameObject);
    if (!state) {
        // Covers a null object, an object without a skeleton and a skeleton whose state is null.
        InvokeIfSet(callback);
        return;
    }
    // An unknown name plays nothing and is logged by the skeleton; its callback never comes.
    auto entry = state->SetAnimation(0, name, loop);
    // The callback belongs to the entry just made, not to the track, so it must be attached after
    // SetAnimation returns.
    if (entry && callback) entry->OnComplete(std::move(callback));
}

void GameUtils::PlayAnimator(engine::GameObject* go, const std::string& name) {
    if (auto* animator = go ? go->GetComponent<engine::Animator>() : nullptr) animator->Play(name);
}

void GameUtils::SetAnimatorTrigger(engine::GameObject* go, const std::string& name) {
    if (auto* animator = go ? go->GetComponent<engine::Animator>() : nullptr) animator->SetTrigger(name);
}
