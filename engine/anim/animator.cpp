/*
 * Plays a controller's states on a hierarchy. Advance drives each step: it binds clip paths to
 * nodes if needed, moves the clocks, takes at most one transition, then samples and writes the
 * pose. Calls such as Play and SetTrigger only change indices and flags, which the next Advance
 * acts on. One node index runs through bindings_, the pose arrays and the curve bindings; Bind
 * sets all of them up together, so it must come before any sampling.
 */
#include "engine/anim/animator.h"

#include <cmath>
#include <map>

#include "engine/anim/animation_system.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"

namespace engine {
namespace {

// currentState returns a reference, so its empty answer needs a string that outlives the call.
const std::string kNoState;

constexpr std::uint8_t kPosition = 1, kRotation = 2, kScale = 4;

std::uint8_t ChannelOf(ClipProperty p) {
    switch (p) {
        case ClipProperty::Position:
            return kPosition;
        case ClipProperty::Rotation:
        // Both kinds end up in the local rotation, so they share one bit.
        case ClipProperty::EulerAngles:
            return kRotation;
        case ClipProperty::Scale:
            return kScale;
    }
    return 0;
}

// Where in its clip a state is after `time` seconds of playing.
float ClipTime(const AnimatorState& s, float time) {
    const float len = s.clip ? s.clip->length : 0;
    if (len <= 0) return 0;
    // With a length of 2, a time of 5 gives 1 for a looping state and stays at 2 for one that does
    // not loop.
    return s.loop ? std::fmod(time, len) : std::min(time, len);
}

// Whether the state's clip reached its end (a loop's end, for a looping state) between the two times.
bool ReachedEnd(const AnimatorState& s, float before, float after) {
    const float len = s.clip ? s.clip->length : 0;
    // A state without a playable clip counts as ended on every step, so its "onEnd" transition can
    // leave it at once.
    if (len <= 0) return true;
    // With a length of 2, going from 3.9 to 4.1 raises the count of finished loops from 1 to 2.
    if (s.loop) return std::floor(before / len) < std::floor(after / len);
    // True only for the step that crosses the end; the clock runs on past it, and later steps no
    // longer report it.
    return before < len && after >= len;
}

}  // namespace

Animator::~Animator() {
    LiveAnimators().Remove(this);
}

void Animator::OnAttached() {
    LiveAnimators().Add(this);
}

void Animator::SetController(std::shared_ptr<AnimatorController> controller) {
    controller_ = std::move(controller);
    // The curve bindings point into the old controller's clips, so they must be rebuilt before the
    // next sample. A current_ of -1 makes Advance enter the new default state.
    bound_ = false;
    current_ = -1;
    fadeFrom_ = -1;
    time_ = 0;
    triggers_.assign(controller_ ? controller_->triggers.size() : 0, 0);
}

// Callers prefix the key with its kind ("state:", "trigger:", "path:"), so a state and a trigger
// of the same name are each reported.
void Animator::ReportOnce(const std::string& key, const std::string& text) {
    if (!reported_.insert(key).second) return;
    const std::string owner = gameObject() ? gameObject()->Name() : std::string("?");
    log::Warning("Animator on '" + owner + "': " + text);
}

void Animator::Play(std::string_view state) {
    const int s = controller_ ? controller_->FindState(state) : -1;
    if (s < 0)
        return ReportOnce("state:" + std::string(state), "no state named \"" + std::string(state) + "\"");
    Enter(s);
}

int Animator::TriggerIndex(std::string_view trigger) {
    const int t = controller_ ? controller_->FindTrigger(trigger) : -1;
    if (t < 0)
        ReportOnce("trigger:" + std::string(trigger), "no trigger named \"" + std::string(trigger) + "\"");
    return t;
}

void Animator::SetTrigger(std::string_view trigger) {
    if (const int t = TriggerIndex(trigger); t >= 0) triggers_[static_cast<std::size_t>(t)] = 1;
}

void Animator::ResetTrigger(std::string_view trigger) {
    if (const int t = TriggerIndex(trigger); t >= 0) triggers_[static_cast<std::size_t>(t)] = 0;
}

const std::string& Animator::currentState() const {
    return controller_ && current_ >= 0 ? controller_->states[static_cast<std::size_t>(current_)].name
                                        : kNoState;
}

float Animator::normalizedTime() const {
    if (!controller_ || current_ < 0) return 0;
    const auto& s = controller_->states[static_cast<std::size_t>(current_)];
    const float len = s.clip ? s.clip->length : 0;
    // time_ is not wrapped or clamped, so the result can pass 1. A state with nothing to play
    // reads as finished, in line with ReachedEnd.
    return len > 0 ? time_ / len : 1;
}

void Animator::Enter(int state) {
    current_ = state;
    time_ = 0;
    fadeFrom_ = -1;
}

void Animator::CrossFade(int state, float duration) {
    if (duration > 0) {
        // The old state keeps its own clock in fadeTime_, so a state can even fade into itself
        // from a later point. Only one source is held: a fade begun during another starts from the
        // state that was being faded to.
        fadeFrom_ = current_;
        fadeTime_ = time_;
        fadeElapsed_ = 0;
        fadeDuration_ = duration;
    } else {
        fadeFrom_ = -1;
    }
    current_ = state;
    time_ = 0;
}

void Animator::Bind() {
    bound_ = true;
    bindings_.clear();
    stateCurves_.assign(controller_->states.size(), {});
    std::map<std::string, int, std::less<>> byPath;
    for (std::size_t s = 0; s < controller_->states.size(); ++s) {
        const auto& state = controller_->states[s];
        if (!state.clip) continue;
        for (const ClipCurve& curve : state.clip->curves) {
            // Each path is looked up once for all states, and a failed lookup is remembered as -1.
            // Curves on the same path therefore share one binding.
            auto it = byPath.find(curve.path);
            if (it == byPath.end()) {
                Transform* node = curve.path.empty() ? transform() : transform()->Find(curve.path);
                int index = -1;
                if (node) {
                    Binding b;
                    b.node = Ref<Transform>(node);
                    // Rest values are whatever the node holds at this moment, so a Rebind during
                    // play takes the pose of that time as the rest pose.
                    b.restPosition = node->localPosition();
                    b.restRotation = node->localRotation();
                    b.restScale = node->localScale();
                    bindings_.push_back(b);
                    index = static_cast<int>(bindings_.size()) - 1;
                } else {
                    ReportOnce("path:" + curve.path, "clip \"" + state.clip->Name() + "\" animates \"" +
                                                         curve.path + "\", which is not under this object");
                }
                it = byPath.emplace(curve.path, index).first;
            }
            if (it->second < 0) continue;
            // Channels add up over all states, not just the one playing, so WritePose can return a
            // node to rest in a state that does not animate it.
            bindings_[static_cast<std::size_t>(it->second)].channels |= ChannelOf(curve.property);
            // A raw pointer into the clip's curve list: that list must not change while the
            // binding is in use.
            stateCurves_[s].push_back({&curve, it->second});
        }
    }
    for (Pose* p : {&pose_, &fadePose_}) {
        p->position.resize(bindings_.size());
        p->rotation.resize(bindings_.size());
        p->scale.resize(bindings_.size());
    }
}

void Animator::Sample(int state, float time, Pose& out) const {
    // Starting from rest keeps a state from inheriting what another state left on nodes it has no
    // curve for.
    for (std::size_t b = 0; b < bindings_.size(); ++b) {
        out.position[b] = bindings_[b].restPosition;
        out.rotation[b] = bindings_[b].restRotation;
        out.scale[b] = bindings_[b].restScale;
    }
    const float t = ClipTime(controller_->states[static_cast<std::size_t>(state)], time);
    for (const CurveBinding& cb : stateCurves_[static_cast<std::size_t>(state)]) {
        const Vector4 v = cb.curve->Sample(t);
        const auto b = static_cast<std::size_t>(cb.binding);
        switch (cb.curve->property) {
            case ClipProperty::Position:
                out.position[b] = Vector3(v);
                break;
            case ClipProperty::Rotation:
                out.rotation[b] = Quaternion(v.w, v.x, v.y, v.z);
                break;
            case ClipProperty::EulerAngles:
                out.rotation[b] = Euler(Vector3(v));
                break;
            case ClipProperty::Scale:
                out.scale[b] = Vector3(v);
                break;
        }
    }
}

void Animator::WritePose() {
    Sample(current_, time_, pose_);
    // CrossFade sets fadeFrom_ only with a duration above 0, so the division is sound. With 0.05
    // of 0.2 seconds elapsed, w is 0.25: a quarter current state, three quarters old one.
    if (fadeFrom_ >= 0) {
        Sample(fadeFrom_, fadeTime_, fadePose_);
        // w of the way from the state faded from to the current one.
        const float w = std::min(fadeElapsed_ / fadeDuration_, 1.0f);
        for (std::size_t b = 0; b < bindings_.size(); ++b) {
            pose_.position[b] = glm::mix(fadePose_.position[b], pose_.position[b], w);
            pose_.rotation[b] = glm::slerp(fadePose_.rotation[b], pose_.rotation[b], w);
            pose_.scale[b] = glm::mix(fadePose_.scale[b], pose_.scale[b], w);
        }
    }
    for (std::size_t b = 0; b < bindings_.size(); ++b) {
        Transform* t = bindings_[b].node.Get();
        // A node destroyed since binding is skipped; the rest of the pose is still written.
        if (!t) continue;
        const std::uint8_t ch = bindings_[b].channels;
        // Channels that no clip animates are left alone, so other code may set them.
        if (ch & kPosition) t->SetLocalPosition(pose_.position[b]);
        if (ch & kRotation) t->SetLocalRotation(pose_.rotation[b]);
        if (ch & kScale) t->SetLocalScale(pose_.scale[b]);
    }
}

void Animator::Advance(float dt) {
    if (!controller_ || controller_->states.empty()) return;
    if (!bound_) Bind();
    if (current_ < 0) Enter(controller_->defaultState);
    dt = dt * speed;
    if (!(dt >= 0)) dt = 0;  // a negative or NaN speed holds the animator

    const AnimatorState& state = controller_->states[static_cast<std::size_t>(current_)];
    const float before = time_;
    time_ += dt * state.speed;
    // Worked out before the transitions, since CrossFade resets time_.
    const bool ended = ReachedEnd(state, before, time_);
    // The state being left plays on at its own speed, while the fade itself runs on the animator's
    // time, untouched by either state's speed.
    if (fadeFrom_ >= 0) {
        fadeTime_ += dt * controller_->states[static_cast<std::size_t>(fadeFrom_)].speed;
        fadeElapsed_ += dt;
        if (fadeElapsed_ >= fadeDuration_) fadeFrom_ = -1;
    }
    for (const AnimatorTransition& t : controller_->transitions) {
        // The first transition that matches wins, so the order of the list is the priority.
        if (t.from >= 0 && t.from != current_) continue;
        if (t.trigger >= 0) {
            if (!triggers_[static_cast<std::size_t>(t.trigger)]) continue;
            // Only the trigger of the transition taken is used up; others stay set for later
            // steps.
            triggers_[static_cast<std::size_t>(t.trigger)] = 0;
        } else if (!ended) {
            continue;
        }
        // The new state starts at 0, without the time by which the old one overran. With a fade, w
        // is 0 in this step, so the pose written below is still the old state's.
        CrossFade(t.to, t.duration);
        break;
    }
    WritePose();
}

}  // namespace engine
