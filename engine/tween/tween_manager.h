// TweenManager: runs every tween, in the engine's frame step 5 (after the timed sequences, before
// LateUpdate). A tween moves one value of its target from the value it has when the tween starts to an
// absolute end value over a duration in seconds, then ends and is removed.
//
// Defaults: quadratic ease-out (Ease::OutQuad, changed per tween with SetEase); scaled game time, so a
// time scale of 0 holds every tween where it is; no delay, no loops. A duration of 0 (or less) ends at the
// next step that advances time.
//
// Targets are weak: the tween holds its target's life handle. A tween whose target has been destroyed ends
// at the next step without touching it and without running its callbacks. An object marked for
// destruction still exists until the end of the frame, so its tweens keep running (and can be completed
// from its OnDestroy).
//
// Callbacks may start, kill and complete tweens, their own included: a tween started from a callback
// first moves at the next step; a tween killed from one never moves again.
// The tween step allocates nothing once its tweens run; attaching a callback may.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/single_instance.h"
#include "engine/core/subsystem.h"
#include "engine/tween/tween.h"

namespace engine {

class Transform;
class Image;
class Material;

class TweenManager final : public Subsystem {
public:
    // Joins the current engine's frame (when there is one) and leaves it when destroyed.
    TweenManager();
    ~TweenManager() override;
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // The one live tween manager (engine/core/single_instance.h), or null.
    static TweenManager* Current() { return SingleInstance<TweenManager>::Current(); }

    // Node tweens: the target is the Transform. Rotate takes Euler angles in degrees and turns the short
    // way round (never more than half a turn about any axis, no full turns); RotateQuaternion also takes
    // the shorter arc. Position and rotation are world values; LocalMove and Scale local ones.
    // A null target gives an inactive handle.
    Tween Move(Transform* target, const Vector3& end, float duration);
    Tween LocalMove(Transform* target, const Vector3& end, float duration);
    Tween Rotate(Transform* target, const Vector3& endEulerDegrees, float duration);
    Tween RotateQuaternion(Transform* target, const Quaternion& end, float duration);
    Tween Scale(Transform* target, const Vector3& end, float duration);
    // The alpha of an image's colour (the target is the Image) and of a material's main colour "_Color"
    // (the target is the Material).
    Tween FadeImage(Image* target, float endAlpha, float duration);
    Tween FadeMaterial(Material* target, float endAlpha, float duration);

    // Ends every tween whose target is `target`, in the order they were started; with `complete` each gets
    // its end value and runs its callbacks first. Tweens started meanwhile by those callbacks are not
    // affected. Returns how many were running.
    int Kill(const Object* target, bool complete = false);
    // Running tweens of `target`.
    int CountOf(const Object* target) const;
    // Running tweens in all.
    std::size_t activeCount() const;

    // Frame step 5.
    void AfterUpdate(float dt) override;

    // Handle access (Tween uses these).
    bool IsActive(std::uint64_t id) const;
    void AddCallback(std::uint64_t id, std::function<void()> fn);
    void SetEase(std::uint64_t id, Ease ease);
    void Kill(std::uint64_t id, bool complete);

    // What the step reads of a tween, kept apart from the rest so that the step walks dense memory.
    struct Motion;
    // The rest: identity, the target's life cell (which Motion points into) and the callbacks.
    struct Extra;

private:
    Tween Start(Object* target, int kind, const Vector4& from, const Vector4& to, float duration);
    // The index of a tween by id, or -1.
    std::ptrdiff_t IndexOf(std::uint64_t id) const;
    // Sets the end value, marks the tween ended and runs its callbacks.
    void Finish(std::size_t index);
    void EndWithout(std::size_t index);
    void Compact();

    // Parallel, in start order (so ids ascend).
    SingleInstance<TweenManager> instance_{this, "a tween manager"};
    std::vector<Motion> motions_;
    std::vector<Extra> extras_;
    std::uint64_t nextId_ = 1;
    std::size_t ended_ = 0;  // ended entries not yet compacted away
    int busy_ = 0;           // steps and callbacks on the stack: no compaction under them
    std::shared_ptr<TweenManager*> self_;
};

}  // namespace engine
