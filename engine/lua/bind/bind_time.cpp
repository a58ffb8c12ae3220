/*
 * Publishes the clock and the layer names to scripts as two class tables of static members.
 * Registration only records the functions; the running engine is looked up when a script calls
 * one, so no engine need exist yet and no pointer to one is kept. Clock reads go straight to the
 * engine's TimeState, while the two settings a script may assign are checked before they are
 * stored. Layer calls go through the same lookup to the engine's layer names.
 */
#include "engine/lua/bind/bind_time.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "engine/core/engine.h"
#include "engine/lua/bind.h"

namespace engine::lua {
namespace {

// The class tables of these two are all statics; these types only give them their registration.
struct TimeTable {};
struct LayerMaskTable {};

// Throws rather than returning null, so the bindings below can use the reference unchecked.
Engine& CurrentEngine() {
    Engine* e = Engine::Current();
    if (!e) throw std::logic_error("no engine is running");
    return *e;
}
// A reference to the engine's own state, not a copy: what the setters write through it takes
// effect there.
TimeState& Clock() {
    return CurrentEngine().time();
}

// A time scale or step that is not a finite number would stop or reverse every timed sequence.
void SetTimeScale(float s) {
    // The finite test is needed beside the comparison: NaN < 0 is false, so the comparison alone
    // would let NaN through. Zero passes, as it means paused. The throw comes before the store, so
    // a refused value leaves the old scale in place.
    if (!std::isfinite(s) || s < 0)
        throw std::invalid_argument("Time.timeScale must be a finite number >= 0");
    Clock().timeScale = s;
}
void SetFixedDeltaTime(float s) {
    // Zero is refused here, unlike for the scale: steps of no length would not move the simulated
    // time forward.
    if (!std::isfinite(s) || s <= 0)
        throw std::invalid_argument("Time.fixedDeltaTime must be a finite number > 0");
    Clock().fixedDeltaTime = s;
}

}  // namespace

// A Doc or Params call describes the member added just before it, so they must move together. Only
// fixedDeltaTime and timeScale are given a setter.
void RegisterEngineTime() {
    Class<TimeTable>("engine.Time")
        .Doc(
            "The engine's clock, in seconds. Game time runs at timeScale; unscaled time follows the real "
            "clock.")
        .StaticProperty("deltaTime", [] { return Clock().deltaTime; })
        .Doc("The length of the last frame in game time; inside FixedUpdate, the fixed step.")
        .StaticProperty("unscaledDeltaTime", [] { return Clock().unscaledDeltaTime; })
        .Doc("The length of the last frame on the real clock.")
        .StaticProperty("smoothDeltaTime", [] { return Clock().smoothDeltaTime; })
        .Doc("deltaTime averaged over the recent frames.")
        .StaticProperty("time", [] { return Clock().time; })
        .Doc("Game time since the start, at the beginning of this frame.")
        .StaticProperty("unscaledTime", [] { return Clock().unscaledTime; })
        .Doc("Real time since the start, at the beginning of this frame.")
        .StaticProperty("fixedTime", [] { return Clock().fixedTime; })
        .Doc("Game time the physics steps have simulated.")
        .StaticProperty(
            "fixedDeltaTime", [] { return Clock().fixedDeltaTime; }, &SetFixedDeltaTime)
        .Doc("The length of one physics step; assigning anything but a number > 0 is a host error.")
        .StaticProperty(
            "timeScale", [] { return Clock().timeScale; }, &SetTimeScale)
        .Doc(
            "How fast game time runs: 1 normal, 0 paused (physics steps and timed waits stop); assigning "
            "a negative number or not a number is a host error.")
        .StaticProperty("frameCount", [] { return static_cast<std::int64_t>(Clock().frameCount); })
        .Doc("Frames begun since the start.")
        .StaticProperty("inFixedTimeStep", [] { return Clock().inFixedStep; })
        .Doc("Whether the code runs inside a physics step (FixedUpdate).");

    Class<LayerMaskTable>("engine.LayerMask")
        .Doc(
            "Names of the 32 layers and masks of them: bit n of a mask stands for layer n. Layers 0 "
            "\"Default\", "
            "1 \"TransparentFX\", 2 \"Ignore Raycast\", 4 \"Water\" and 5 \"UI\" are built in.")
        .Static("NameToLayer",
                [](const std::string& name) { return CurrentEngine().layers().NameToLayer(name); })
        .Params({"layerName"})
        .Doc("The layer's number, or -1 when no layer has that name.")
        .Static("LayerToName", [](int layer) { return CurrentEngine().layers().LayerToName(layer); })
        .Params({"layer"})
        .Doc("The layer's name; empty for an unnamed layer or a number outside 0..31.")
        .Static("GetMask",
                [](reflect::VarArgs<std::string> names) {
                    std::uint32_t mask = 0;
                    // "Default" and "Water" (layers 0 and 4) give 1 | 16 = 17. The test for l >= 0
                    // keeps the -1 of an unknown name out of the shift, where it would be
                    // undefined. A repeated name sets the same bit again, and no names give 0.
                    for (const auto& n : names)
                        if (int l = CurrentEngine().layers().NameToLayer(n); l >= 0) mask |= 1u << l;
                    // As a 32-bit signed number, the type every mask parameter takes (layer 31 makes it
                    // negative).
                    return static_cast<std::int32_t>(mask);
                })
        .Params({"layerNames"})
        .Doc("The mask of the named layers; unknown names add nothing.");
}

}  // namespace engine::lua
