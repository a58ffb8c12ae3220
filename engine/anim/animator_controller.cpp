/*
 * Reads controller files and turns the names in them into indices. States are read before the
 * default state and the transitions, because those are checked against them. Clip names stay text
 * until ResolveClips runs, once the clip assets are loaded. After a successful read the state and
 * trigger indices are in range, and Animator uses them without checking again.
 */
#include "engine/anim/animator_controller.h"

#include <algorithm>

#include "engine/anim/json_read.h"

namespace engine {

// The first match wins; -1 stands for no such state. The reader also uses this to spot duplicate
// names.
int AnimatorController::FindState(std::string_view name) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindTrigger(std::string_view name) const {
    for (std::size_t i = 0; i < triggers.size(); ++i)
        if (triggers[i] == name) return static_cast<int>(i);
    return -1;
}

ControllerFile ReadControllerFile(std::span<const std::uint8_t> bytes, const std::string& file,
                                  std::string name) {
    anim_json::Reader r(file);
    const anim_json::Json doc = r.Parse(bytes);
    ControllerFile out;
    out.controller = std::make_shared<AnimatorController>(std::move(name));
    AnimatorController& c = *out.controller;
    for (auto& s : r.Array(doc, "clips", "", false).elements()) {
        if (!s.IsString()) throw r.Fail("\"clips\" must be a list of addresses");
        out.clipSources.push_back(s.AsString());
    }
    c.crossFade = r.Number(doc, "crossFade", "", c.crossFade);
    // The negated comparison refuses NaN as well as negative numbers; 0 is allowed and means a
    // hard cut.
    if (!(c.crossFade >= 0)) throw r.Fail("\"crossFade\" must not be negative");

    const auto& states = r.Array(doc, "states", "", true).elements();
    for (std::size_t i = 0; i < states.size(); ++i) {
        const auto& j = states[i];
        const std::string at = "state " + std::to_string(i);
        if (!j.IsObject()) throw r.Fail(at + " must be an object");
        AnimatorState s;
        s.name = r.String(j, "name", at, true);
        const std::string where = "state \"" + s.name + "\"";
        // "*" stands for any state in a transition's "from", so a state of that name could not be
        // told apart from it.
        if (s.name.empty() || s.name == "*") throw r.Fail(at + ": a state needs a name other than \"*\"");
        // The new state is not in the list yet, so a hit is an earlier one. Transitions refer to
        // states by name, which must therefore be unique.
        if (c.FindState(s.name) >= 0) throw r.Fail(where + " is named twice");
        s.clipName = r.String(j, "clip", where, true);
        s.loop = r.Bool(j, "loop", where, true);
        s.speed = r.Number(j, "speed", where, 1);
        // State clocks only run forward, which ReachedEnd relies on to see the end being crossed;
        // a speed of 0 holds the state.
        if (!(s.speed >= 0)) throw r.Fail(where + ": \"speed\" must not be negative");
        c.states.push_back(std::move(s));
    }
    if (c.states.empty()) throw r.Fail("a controller needs at least one state");
    // The first state's name is the fallback, so it goes through the same lookup as a name from
    // the file.
    const std::string first = c.states[0].name;
    const std::string defaultName = r.String(doc, "defaultState", "", false, first);
    c.defaultState = c.FindState(defaultName);
    if (c.defaultState < 0)
        throw r.Fail("\"defaultState\" names a state \"" + defaultName + "\" that does not exist");

    const auto& transitions = r.Array(doc, "transitions", "", false).elements();
    // Kept apart while reading so that any-state transitions can be put first at the end.
    std::vector<AnimatorTransition> fromAny, fromState;
    for (std::size_t i = 0; i < transitions.size(); ++i) {
        const auto& j = transitions[i];
        const std::string at = "transition " + std::to_string(i);
        if (!j.IsObject()) throw r.Fail(at + " must be an object");
        AnimatorTransition t;
        auto state = [&](const char* key) {
            const std::string n = r.String(j, key, at, true);
            // Only "from" accepts the wildcard. A "*" in "to" goes on to the lookup and fails
            // there, since no state can have that name.
            if (n == "*" && std::string_view(key) == "from") return -1;
            const int s = c.FindState(n);
            if (s < 0) throw r.Fail(at + ": \"" + key + "\" names a state \"" + n + "\" that does not exist");
            return s;
        };
        t.from = state("from");
        t.to = state("to");
        const std::string trigger = r.String(j, "trigger", at, false);
        const bool onEnd = r.Bool(j, "onEnd", at, false);
        // True when both or neither are given. With "kick" and no onEnd it compares false with
        // true and passes; with "kick" and onEnd it compares false with false and throws.
        if (trigger.empty() == !onEnd) throw r.Fail(at + ": give either a \"trigger\" or \"onEnd\": true");
        // Any-state transitions can only wait for a trigger.
        if (onEnd && t.from < 0) throw r.Fail(at + ": \"onEnd\" needs a \"from\" state");
        if (!trigger.empty()) {
            t.trigger = c.FindTrigger(trigger);
            // Triggers are not declared in the file; the first use adds one and later uses share
            // its index. Transitions on "kick", "jump", "kick" get 0, 1, 0.
            if (t.trigger < 0) {
                c.triggers.push_back(trigger);
                t.trigger = static_cast<int>(c.triggers.size()) - 1;
            }
        }
        t.duration = r.Number(j, "duration", at, c.crossFade);
        if (!(t.duration >= 0)) throw r.Fail(at + ": \"duration\" must not be negative");
        (t.from < 0 ? fromAny : fromState).push_back(t);
    }
    // File order survives within each group: idle-A, any-B, any-C becomes any-B, any-C, idle-A.
    // Animator takes the first match, so this order decides which transition wins.
    c.transitions = std::move(fromAny);
    c.transitions.insert(c.transitions.end(), fromState.begin(), fromState.end());
    return out;
}

void ResolveClips(AnimatorController& controller, std::span<const std::shared_ptr<AnimationClip>> clips,
                  const std::string& file) {
    for (AnimatorState& s : controller.states) {
        // Null entries are skipped, and the first clip of the name is taken.
        auto it = std::find_if(clips.begin(), clips.end(), [&](const std::shared_ptr<AnimationClip>& c) {
            return c && c->Name() == s.clipName;
        });
        if (it == clips.end())
            throw std::runtime_error(file + ": state \"" + s.name + "\": no clip named \"" + s.clipName +
                                     "\" in the controller's \"clips\"");
        // States naming the same clip share one object. If a later state fails, those before it
        // already have their clips.
        s.clip = *it;
    }
}

}  // namespace engine
