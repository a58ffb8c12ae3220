// AnimatorController: the states an Animator moves between. Each state plays a clip, looping or not; the
// controller starts in its default state; transitions leave a state (or any state) when a named trigger
// is set, or when the state's clip reaches its end, with a short cross-fade. Read from controller files:
//
//     { "clips": ["models/figure"], "defaultState": "idle", "crossFade": 0.15,
//       "states": [ { "name": "idle", "clip": "idle", "loop": true },
//                   { "name": "kick", "clip": "kick", "loop": false, "speed": 1.2 } ],
//       "transitions": [ { "from": "*", "trigger": "kick", "to": "kick" },
//                        { "from": "kick", "onEnd": true, "to": "idle", "duration": 0.25 } ] }
//
// "clips" are the addresses of the models and clip files whose clips the states name (loaded first).
// Docs: docs/animation.md.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animation_clip.h"
#include "engine/core/object.h"

namespace engine {

struct AnimatorState {
    std::string name;
    std::string clipName;
    std::shared_ptr<AnimationClip> clip;  // set by ResolveClips
    bool loop = true;
    float speed = 1;
};

struct AnimatorTransition {
    int from = -1;  // a state, or -1: any state
    int to = 0;
    int trigger = -1;  // into AnimatorController::triggers; -1: when the clip ends
    float duration = 0;
};

class AnimatorController final : public Object {
public:
    explicit AnimatorController(std::string name) : Object(std::move(name)) {}

    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;  // any-state ones are tried first, each group in file order
    std::vector<std::string> triggers;            // every trigger name the transitions use
    int defaultState = 0;
    float crossFade = 0.1f;  // seconds, for transitions that give no duration

    int FindState(std::string_view name) const;
    int FindTrigger(std::string_view name) const;
};

struct ControllerFile {
    std::shared_ptr<AnimatorController> controller;
    std::vector<std::string> clipSources;  // addresses
};

// Reads a controller file. Throws std::runtime_error "<file>: ..." for one that is not well-formed: a
// transition or default state naming a state that does not exist, two states of one name, a transition
// with both or neither of a trigger and "onEnd".
ControllerFile ReadControllerFile(std::span<const std::uint8_t> bytes, const std::string& file,
                                  std::string name);

// Gives every state its clip, found by name among `clips`. Throws std::runtime_error "<file>: state "s":
// no clip named "c"..." when one is missing.
void ResolveClips(AnimatorController& controller, std::span<const std::shared_ptr<AnimationClip>> clips,
                  const std::string& file);

}  // namespace engine
