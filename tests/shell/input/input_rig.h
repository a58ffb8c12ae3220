// A scripted frame loop around one InputManager: the engine, its input over a scripted source, a
// journaling listener on each event kind, and a user interface with hand-placed targets.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/input/scripted_source.h"
#include "engine/platform/screen.h"
#include "shell/input/input_manager.h"
#include "shell/input/scripted_pointer_ui.h"

namespace inputtest {

using engine::RawInput;
using engine::TouchPhase;
using engine::Vector2;

constexpr int kWidth = 400, kHeight = 800;
inline const char* const kNames[] = {"Click", "Down",    "Up",        "BegingDrag",
                                     "Drag",  "EndDrag", "LongPress", "LongPressCancel"};

// What the pointer does in one frame.
enum class Act { Down, Hold, Up, Idle };
struct Frame {
    Act act;
    Vector2 at;
    float dt = 0.1f;
};

class Rig {
public:
    // `customUi`: the user interface to ask instead of the scripted one.
    explicit Rig(bool touch = false, std::shared_ptr<PointerUi> customUi = nullptr) {
        engine::Screen::SetSize(kWidth, kHeight);
        auto s = std::make_unique<engine::ScriptedInputSource>(touch);
        script = s.get();
        input = std::make_unique<engine::Input>(std::move(s));
        e.AddSubsystem(input.get());
        ui = std::make_shared<ScriptedPointerUi>();
        manager =
            std::make_unique<InputManager>(touch ? std::unique_ptr<_BaseInput>(std::make_unique<TouchInput>())
                                                 : std::make_unique<MouseInput>(),
                                           customUi ? customUi : ui);
        for (int k = 0; k < 8; ++k)
            manager->AddEvent(InputEventEnum(k),
                              InputAction([this, k] { heard.push_back(kNames[k]); }, &kNames[k]));
    }
    ~Rig() { e.RemoveSubsystem(input.get()); }

    // Plays one frame and returns the events it fired, space-separated.
    std::string Play(const Frame& f) {
        const bool touch = engine::Input::PointerIsTouch();
        RawInput raw;
        raw.mousePosition = f.at;
        if (!touch) {
            raw.mouseDown[0] = f.act == Act::Down;
            raw.mouseHeld[0] = f.act == Act::Down || f.act == Act::Hold;
            raw.mouseUp[0] = f.act == Act::Up;
        } else if (f.act != Act::Idle) {
            engine::RawTouch t;
            t.fingerId = 1;
            t.position = f.at;
            t.phase = f.act == Act::Down ? TouchPhase::Began
                      : f.act == Act::Up ? TouchPhase::Ended
                                         : TouchPhase::Stationary;
            t.beganThisFrame = f.act == Act::Down;
            raw.touches.push_back(t);
        }
        script->Push(raw);
        e.Step(f.dt);
        heard.clear();
        manager->Update();
        return Joined();
    }

    std::string Joined() const {
        std::string s;
        for (const auto& h : heard) s += (s.empty() ? "" : " ") + h;
        return s;
    }

    engine::Engine e;
    engine::ScriptedInputSource* script;
    std::unique_ptr<engine::Input> input;
    std::shared_ptr<ScriptedPointerUi> ui;
    std::unique_ptr<InputManager> manager;
    std::vector<std::string> heard;
};

}  // namespace inputtest
