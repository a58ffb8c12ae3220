/*
 * Forwards the engine's lifecycle to Lua globals. Awake runs the entry module and then keeps the
 * callbacks it finds; the other moments call those through CallScript, which catches and logs what
 * they throw. A failed start sets removed_, which turns all later moments into no-ops until the
 * engine removes the object.
 */
#include "shell/script/script.h"

#include <cmath>
#include <exception>
#include <limits>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/errors.h"
#include "engine/core/frame_timing.h"
#include "engine/core/log.h"
#include "shell/script/lua_script_mgr.h"

int Script::PhysicsRate(float fixedDeltaTime) {
    // A step of 0.02 gives 50, and 0.03 gives 33.33, truncated to 33. The lower bound is the next
    // float below -2147483648, so that value itself still passes, while 2147483648 does not fit
    // and is refused.
    const float q = 1.0f / fixedDeltaTime;
    // Outside the 32-bit range (infinity and NaN included) the conversion gives the minimum, as the
    // processor's truncating conversion does; the check keeps the C++ conversion defined.
    if (!(q > -2147483904.0f && q < 2147483648.0f)) return std::numeric_limits<int>::min();
    return static_cast<int>(q);
}

void Script::StartEntryModule() {
    if (!_scriptMgr) throw std::logic_error("no script host (LuaScriptMgr) exists");
    _scriptMgr->Startup("GameMgr");
}

void Script::Awake() {
    _scriptMgr = LuaScriptMgr::Instance;
    engine::frame_timing::Scope timing(engine::frame_timing::Part::Scripts);
    try {
        StartEntryModule();
    } catch (...) {
        // A script error carries the runtime's message and traceback; anything else is named by type.
        try {
            // Rethrows the exception being handled, so that the inner handlers can sort it by
            // type.
            throw;
        } catch (const std::exception& e) {
            engine::log::Error(e.what());
        } catch (...) {
            engine::log::Error("the entry module failed: " +
                               engine::DescribeException(std::current_exception()));
        }
        removed_ = true;
        // Marked now: the engine calls it no more and removes it at the end of the frame.
        engine::Destroy(this);
        return;
    }

    LuaScriptMgr& mgr = *_scriptMgr;
    // These lookups must follow the entry module, which defines the globals. The functions found
    // now are kept, so assigning a new gameUpdate later does not change what this bridge calls.
    _LuaFuncInit = mgr.GetFunctionFloat("gameInit");
    _LuaFuncPause = mgr.GetFunction("gamePause");
    _LuaFuncKeyEvent = mgr.GetFunctionInt("gameKeyEvent");
    _LuaFuncShortcutDown = mgr.GetFunctionFloat("I_ShotcutDown");
    _LuaFuncFocus = mgr.GetFunction("gameFocus");
    _LuaFuncRelease = mgr.GetFunction("gameRelease");
    _LuaFuncUpdate = mgr.GetFunctionFloat("gameUpdate");
    _LuaFuncLateUpdate = mgr.GetFunctionFloat("gameLateUpdate");
    _LuaFuncFixedUpdate = mgr.GetFunctionFloat("gameFixedUpdate");

    // gameFixedUpdate is not required. When one of the required eight is missing, neither gameInit
    // nor Start runs, yet the callbacks that were found are still forwarded.
    if (_LuaFuncInit && _LuaFuncPause && _LuaFuncFocus && _LuaFuncRelease && _LuaFuncUpdate &&
        _LuaFuncLateUpdate && _LuaFuncKeyEvent && _LuaFuncShortcutDown) {
        _LuaFuncInit(static_cast<float>(PhysicsRate(engine::Time().fixedDeltaTime)));
        mgr.CallFunction("Start");
    }
}

template <class Fn>
void Script::CallScript(const char* where, Fn&& fn) {
    engine::frame_timing::Scope timing(engine::frame_timing::Part::Scripts);
    try {
        fn();
    } catch (...) {
        // The exception stops here, so a failing gameKeyEvent does not keep gameUpdate from
        // running in the same frame.
        errors_.Report(where, std::current_exception(), engine::Time().unscaledTime);
    }
}

void Script::Update() {
    if (removed_) return;
    if (EscapeKeyDown && EscapeKeyDown())
        CallScript("gameKeyEvent", [&] { InvokeIfSet(_LuaFuncKeyEvent, kEscapeKeyCode); });
    CallScript("gameUpdate", [&] { InvokeIfSet(_LuaFuncUpdate, engine::Time().deltaTime); });
}

void Script::LateUpdate() {
    if (removed_) return;
    const engine::TimeState& t = engine::Time();
    // The environment's upkeep is left out of slow frames: with a smoothed time of 0.017, a frame
    // of 0.016 does it and one of 0.050 does not.
    if (t.deltaTime <= t.smoothDeltaTime && _scriptMgr) {
        engine::frame_timing::Scope timing(engine::frame_timing::Part::Scripts);
        _scriptMgr->Env().Tick();
    }
    CallScript("gameLateUpdate", [&] { InvokeIfSet(_LuaFuncLateUpdate, t.deltaTime); });
    // Uses the same clock as Report, since the log works with differences between the two times.
    errors_.Tick(t.unscaledTime);
}

void Script::FixedUpdate() {
    if (removed_) return;
    CallScript("gameFixedUpdate", [&] { InvokeIfSet(_LuaFuncFixedUpdate, engine::Time().fixedDeltaTime); });
}

void Script::OnApplicationPause(bool paused) {
    if (removed_) return;
    CallScript(paused ? "gamePause" : "gameFocus",
               [&] { InvokeIfSet(paused ? _LuaFuncPause : _LuaFuncFocus); });
}

void Script::OnApplicationQuit() {
    if (removed_) return;
    CallScript("gameRelease", [&] { InvokeIfSet(_LuaFuncRelease); });
    errors_.Flush(engine::Time().unscaledTime);  // the run ends here
}
