/*
 * Steps the animators and then the skeleton players on each AfterUpdate, taking both from global
 * live lists. The system adds itself to the engine that is current at construction and removes
 * itself from the one current at destruction; without an engine it does neither.
 */
#include "engine/anim/animation_system.h"

#include "engine/anim/animator.h"
#include "engine/anim/skeleton_player.h"
#include "engine/core/engine.h"
#include "engine/core/errors.h"
#include "engine/core/game_object.h"

namespace engine {
LiveList<Animator>& LiveAnimators() {
    static LiveList<Animator> l;
    return l;
}

LiveList<SkeletonPlayer>& LiveSkeletonPlayers() {
    static LiveList<SkeletonPlayer> l;
    return l;
}

AnimationSystem::AnimationSystem() {
    if (Engine* e = Engine::Current()) e->AddSubsystem(this);
}

AnimationSystem::~AnimationSystem() {
    if (Engine* e = Engine::Current()) e->RemoveSubsystem(this);
}

void AnimationSystem::AfterUpdate(float dt) {
    // Animators run no outside code, so the live list itself is walked.
    for (Animator* a : LiveAnimators().items())
        if (a->isActiveAndEnabled() && !a->IsMarkedForDestroy()) Guarded("animator", [&] { a->Advance(dt); });

    owners_.clear();
    players_.clear();
    // Players are collected before the first one advances, so callbacks may change the live list
    // freely. owners_ and players_ share indices: an emptied owner handle means the raw player
    // pointer beside it must not be touched.
    for (SkeletonPlayer* p : LiveSkeletonPlayers().items()) {
        if (!p->Playing()) continue;
        owners_.emplace_back(p->owner());
        players_.push_back(p);
    }
    for (std::size_t i = 0; i < players_.size(); ++i)
        if (owners_[i]) Guarded("skeleton animation", [&] { players_[i]->Advance(dt); });
}

}  // namespace engine
