// GameUtils' tweens for the scripts: each moves one value of its target from where it is to an absolute
// end value over `duration` seconds with the tween service's defaults (ease, scaled time, removal at the
// end), guards the target's object with a TweeningExten (all but the material fade, whose material has
// no object), and calls `callback`, when given, once the end value is reached. A tween whose target is
// destroyed ends without its callbacks; one whose guarded object is destroyed completes first.
#pragma once

#include "engine/core/math.h"
#include "shell/script/callbacks.h"

namespace engine {
class Image;
class Material;
class Transform;
}  // namespace engine

namespace GameUtils {

// Each throws std::invalid_argument for a null target, and std::logic_error when no tween service runs.
void DOFadeImage(engine::Image* target, float endValue, float duration, ACTION callback);
void DOFadeMaterial(engine::Material* target, float endValue, float duration, ACTION callback);
void DOMove(engine::Transform* transform, engine::Vector3 endValue, float duration, ACTION callback);
void DOLocalMove(engine::Transform* transform, engine::Vector3 endValue, float duration, ACTION callback);
// Euler angles in degrees, reached the short way round.
void DORotate(engine::Transform* transform, engine::Vector3 endValue, float duration, ACTION callback);
void DORotateQuaternion(engine::Transform* transform, engine::Quaternion endValue, float duration,
                        ACTION callback);
void DOScale(engine::Transform* transform, engine::Vector3 endValue, float duration, ACTION callback);

// Ends every tween whose target is this node; with `complete` each gets its end value and runs its
// callbacks first. A null node, or no tween service, kills nothing.
void DOKill(engine::Transform* transform, bool complete = false);

}  // namespace GameUtils
