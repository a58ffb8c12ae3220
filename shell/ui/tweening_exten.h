// TweeningExten: the guard that the tween helpers put on the object of every node they tween. When the
// object is destroyed, the tweens whose target is its node are completed first (the node gets each end
// value and the completion callbacks run, during the destruction), so that what waits for a tween hears
// of its end. Tweens of other targets on the same object (an image's fade) are left to end by
// themselves.
#pragma once

#include "engine/core/behaviour.h"

class TweeningExten : public engine::Behaviour {
public:
    void OnDestroy() override;
};
