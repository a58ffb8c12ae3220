/*
 * Completes the node's tweens on destruction; without a current tween manager it does nothing.
 */
#include "shell/ui/tweening_exten.h"

#include "engine/core/transform.h"
#include "engine/tween/tween_manager.h"

void TweeningExten::OnDestroy() {
    if (auto* tweens = engine::TweenManager::Current()) tweens->Kill(transform(), true);
}
