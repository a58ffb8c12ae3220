// Animator: plays the states of an AnimatorController on the objects under its own. Clip paths are taken
// from this object ("" is the object itself). The animation system advances every active animator once a
// frame, in frame step 5 (after Update, so a trigger set in Update is seen the same frame), by scaled time.
//
// A trigger stays set until a transition uses it (or ResetTrigger). Any-state transitions are tried before
// the current state's own, and may restart the current state. Names that the controller does not know
// (states, triggers) and clip paths that name no object under this one do nothing and are logged once.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animator_controller.h"
#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {

class Transform;

class Animator final : public Behaviour {
public:
    Animator() = default;
    ~Animator() override;

    const std::shared_ptr<AnimatorController>& controller() const { return controller_; }
    // Starts over in the controller's default state at the next step.
    void SetController(std::shared_ptr<AnimatorController> controller);
    float speed = 1;  // scales this animator's time; 0 holds it

    // Jumps to the state at its start, without a cross-fade.
    void Play(std::string_view state);
    void SetTrigger(std::string_view trigger);
    void ResetTrigger(std::string_view trigger);

    // The state playing (the one being faded to during a cross-fade); empty before the first step.
    const std::string& currentState() const;
    bool IsInState(std::string_view state) const { return currentState() == state; }
    bool isInTransition() const { return fadeFrom_ >= 0; }
    // Seconds of the current state's clip played, over its length (a looping state counts on: 2.5 is half
    // way through its third loop).
    float normalizedTime() const;

    // One step of `dt` seconds: the clocks, then at most one transition, then the pose.
    void Advance(float dt);
    // Finds the animated objects again, for a hierarchy that changed under this object.
    void Rebind() { bound_ = false; }

    void OnAttached() override;

private:
    struct Binding {
        Ref<Transform> node;
        Vector3 restPosition{0}, restScale{1};
        Quaternion restRotation{1, 0, 0, 0};
        std::uint8_t channels = 0;  // 1 position, 2 rotation, 4 scale: set by some clip
    };
    struct CurveBinding {
        const ClipCurve* curve;
        int binding;
    };
    struct Pose {
        std::vector<Vector3> position, scale;
        std::vector<Quaternion> rotation;
    };

    void Bind();
    void Enter(int state);
    void CrossFade(int state, float duration);
    void Sample(int state, float time, Pose& out) const;
    void WritePose();
    void ReportOnce(const std::string& key, const std::string& text);
    // The controller's index of the trigger, or -1 (logged once).
    int TriggerIndex(std::string_view trigger);

    std::shared_ptr<AnimatorController> controller_;
    bool bound_ = false;
    std::vector<Binding> bindings_;
    std::vector<std::vector<CurveBinding>> stateCurves_;  // per state
    std::vector<std::uint8_t> triggers_;                  // per controller trigger: set
    Pose pose_, fadePose_;
    int current_ = -1;
    float time_ = 0;
    int fadeFrom_ = -1;
    float fadeTime_ = 0, fadeElapsed_ = 0, fadeDuration_ = 0;
    std::set<std::string> reported_;
};

}  // namespace engine
