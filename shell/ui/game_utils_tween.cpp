/*
 * Starts tweens on images, materials and transforms for the scripts. Each start call checks its
 * target, gets the current tween service, starts the tween, and passes it to Finish, which adds
 * the TweeningExten guard and the caller's callback. The transform tweens share StartNodeTween and
 * differ just in the service method they pass. A missing target or service throws when starting,
 * while DOKill ignores both.
 */
#include "shell/ui/game_utils_tween.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "engine/core/game_object.h"
#include "engine/render/material.h"
#include "engine/tween/tween_manager.h"
#include "engine/ui/image.h"
#include "shell/ui/game_object_extend.h"
#include "shell/ui/tweening_exten.h"

namespace {

// Looks the service up at each call instead of keeping a pointer, so a service that has been
// replaced or has ended is never used. `operation` names the script function in the error.
engine::TweenManager& Tweens(const char* operation) {
    auto* tweens = engine::TweenManager::Current();
    if (!tweens) throw std::logic_error(std::string("GameUtils.") + operation + ": no tween service runs");
    return *tweens;
}

template <class T>
T& Require(T* target, const char* operation) {
    // Throws before any tween is started, so a refused call leaves nothing running and its
    // callback is dropped.
    if (!target)
        throw std::invalid_argument(std::string("GameUtils.") + operation + ": the target is missing");
    return *target;
}

// The tween is started already; the guard goes on the object, then the caller's callback goes last.
// An object on its way out gets no new guard (GetOrAddCompont): its node ends with it anyway.
void Finish(engine::Tween tween, engine::GameObject* guarded, ACTION callback) {
    // `guarded` is null for a target that belongs to no scene object, such as a material.
    if (guarded) GameObjectExtend::GetOrAddCompont<TweeningExten>(guarded);
    if (callback) tween.OnComplete(std::move(callback));
}

// The node tweens: one start call of the tween service each, the node's object guarded.
template <class V>
void StartNodeTween(const char* operation,
                    engine::Tween (engine::TweenManager::*start)(engine::Transform*, const V&, float),
                    engine::Transform* transform, const V& endValue, float duration, ACTION callback) {
    // The target is checked before the service, so when both are missing the caller gets the error
    // about the target.
    auto& node = Require(transform, operation);
    // `start` is a member pointer, called on the current service. V is deduced from both `start`
    // and `endValue`, so the two must agree exactly: Vector3 for moves, scaling and DORotate,
    // Quaternion for DORotateQuaternion.
    Finish((Tweens(operation).*start)(&node, endValue, duration), node.gameObject(), std::move(callback));
}

}  // namespace

void GameUtils::DOFadeImage(engine::Image* target, float endValue, float duration, ACTION callback) {
    auto& image = Require(target, "DOFadeImage");
    // The tween runs on the image component, while the guard goes on the scene object that carries
    // it.
    Finish(Tweens("DOFadeImage").FadeImage(&image, endValue, duration), image.gameObject(),
           std::move(callback));
}

void GameUtils::DOFadeMaterial(engine::Material* target, float endValue, float duration, ACTION callback) {
    auto& material = Require(target, "DOFadeMaterial");
    // No guard is added here, so nothing in this call ties the tween to the life of a scene
    // object.
    Finish(Tweens("DOFadeMaterial").FadeMaterial(&material, endValue, duration), nullptr,
           std::move(callback));
}

void GameUtils::DOMove(engine::Transform* transform, engine::Vector3 endValue, float duration,
                       ACTION callback) {
    StartNodeTween("DOMove", &engine::TweenManager::Move, transform, endValue, duration, std::move(callback));
}

void GameUtils::DOLocalMove(engine::Transform* transform, engine::Vector3 endValue, float duration,
                            ACTION callback) {
    StartNodeTween("DOLocalMove", &engine::TweenManager::LocalMove, transform, endValue, duration,
                   std::move(callback));
}

void GameUtils::DORotate(engine::Transform* transform, engine::Vector3 endValue, float duration,
                         ACTION callback) {
    StartNodeTween("DORotate", &engine::TweenManager::Rotate, transform, endValue, duration,
                   std::move(callback));
}

void GameUtils::DORotateQuaternion(engine::Transform* transform, engine::Quaternion endValue, float duration,
                                   ACTION callback) {
    StartNodeTween("DORotateQuaternion", &engine::TweenManager::RotateQuaternion, transform, endValue,
                   duration, std::move(callback));
}

void GameUtils::DOScale(engine::Transform* transform, engine::Vector3 endValue, float duration,
                        ACTION callback) {
    StartNodeTween("DOScale", &engine::TweenManager::Scale, transform, endValue, duration,
                   std::move(callback));
}

void GameUtils::DOKill(engine::Transform* transform, bool complete) {
    auto* tweens = engine::TweenManager::Current();
    // Does not throw without a target or service, so it can be called during teardown, when either
    // may be gone already. `complete` goes to the service unchanged.
    if (transform && tweens) tweens->Kill(transform, complete);
}
