// AnimationSystem: advances every active Animator and every skeleton player once a frame, in frame step 5
// with the frame's scaled time (a time scale of 0 holds them). One lives at a time
// (engine/core/single_instance.h); it joins the current engine's frame and leaves it when destroyed.
#pragma once

#include <vector>

#include "engine/core/object.h"
#include "engine/core/single_instance.h"
#include "engine/core/subsystem.h"
#include "engine/render/render_registry.h"

namespace engine {

class Animator;
class SkeletonPlayer;

class AnimationSystem final : public Subsystem {
public:
    AnimationSystem();
    ~AnimationSystem() override;
    AnimationSystem(const AnimationSystem&) = delete;
    AnimationSystem& operator=(const AnimationSystem&) = delete;

    static AnimationSystem* Current() { return SingleInstance<AnimationSystem>::Current(); }

    void AfterUpdate(float dt) override;

private:
    SingleInstance<AnimationSystem> instance_{this, "an animation system"};
    // The players of this step, held by their owners' handles: completion callbacks may destroy them.
    std::vector<Ref<Object>> owners_;
    std::vector<SkeletonPlayer*> players_;
};

// Every Animator and skeleton player attached to an object, in the order attached. Main thread only.
LiveList<Animator>& LiveAnimators();
LiveList<SkeletonPlayer>& LiveSkeletonPlayers();

}  // namespace engine
