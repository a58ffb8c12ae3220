// Script: the engine behaviour that hands the engine's lifecycle to the game scripts. When added it
// starts the entry module "GameMgr", looks the lifecycle globals up once and, when all eight
// required ones exist, calls gameInit(physics rate) and Start(); from then on it forwards frames,
// late frames, physics steps, the escape key, pause, resume and quit.
#pragma once

#include <functional>

#include "engine/core/behaviour.h"
#include "shell/script/callbacks.h"
#include "shell/script/script_error_log.h"

class LuaScriptMgr;

class Script : public engine::Behaviour {
public:
    // True when the escape key went down in the current frame. The input layer sets it; a bridge
    // without a source sees no key.
    static inline std::function<bool()> EscapeKeyDown;
    static constexpr int kEscapeKeyCode = 27;

    // Steps per second for gameInit: 1 / fixedDeltaTime in 32-bit float arithmetic, truncated
    // toward zero; -2147483648 when the quotient has no 32-bit value (a zero step gives infinity).
    static int PhysicsRate(float fixedDeltaTime);

    void Awake() override;
    void Update() override;
    void LateUpdate() override;
    void FixedUpdate() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

protected:
    // Defines RuntimeContext and requires the entry module through _scriptMgr. Whatever it throws, of
    // any type, removes the bridge.
    virtual void StartEntryModule();

    // Calls `fn`, the script global `where`; its error is logged (repeats collapsed) and the next
    // moment calls again.
    template <class Fn>
    void CallScript(const char* where, Fn&& fn);

    LuaScriptMgr* _scriptMgr = nullptr;

private:
    ACTION_FLOAT _LuaFuncInit;
    ACTION _LuaFuncPause;
    ACTION _LuaFuncFocus;
    ACTION _LuaFuncRelease;
    ACTION_INT _LuaFuncKeyEvent;
    ACTION_FLOAT _LuaFuncUpdate;
    ACTION_FLOAT _LuaFuncLateUpdate;
    ACTION_FLOAT _LuaFuncFixedUpdate;
    ACTION_FLOAT _LuaFuncShortcutDown;
    bool removed_ = false;
    ScriptErrorLog errors_;
};

// A key source for tests and for polled key states: turns "held" into "went down this frame".
class KeyEdge {
public:
    void SetHeld(bool held) { held_ = held; }
    // Call once per frame.
    bool WentDown() {
        const bool down = held_ && !was_;
        was_ = held_;
        return down;
    }

private:
    bool held_ = false;
    bool was_ = false;
};
