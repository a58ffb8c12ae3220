// A level on a real physics world, driven frame by frame: one fixed step a frame, the pointer played from
// a script, a camera looking straight down so that a world point maps to a known screen point, and the
// boot's services reduced to the input manager the picking reads.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/input/scripted_source.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "shell/input/input_manager.h"
#include "shell/level/level_gen.h"
#include "shell/level/level_obj.h"
#include "tests/shell/services/test_services.h"

namespace leveltest {

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;
using State = LevelObj::LevelObjState;

constexpr int kScreen = 400;
constexpr float kStep = 0.02f;

// The shared tuning values as a test found them, put back when it ends.
struct TuningGuard {
    static std::array<float*, 15> Fields() {
        return {&LevelObj::InitSize,        &LevelObj::time,
                &LevelObj::daLuanTime1,     &LevelObj::daLuanTime2,
                &LevelObj::daLuanTime3,     &LevelObj::walkSpeed,
                &LevelObj::fly1Time,        &LevelObj::fly2Time,
                &LevelObj::moveToPosTime,   &LevelObj::selectIdleTime1,
                &LevelObj::selectIdleTime2, &LevelObj::idleTime1,
                &LevelObj::idleTime2,       &LevelObj::OutlineWidth,
                &LevelObj::maxScale};
    }
    std::array<float, 15> saved{};
    engine::Color colours[3] = {LevelObj::OutlineColor, LevelObj::LightColor, LevelObj::MaskColor};
    TuningGuard() {
        for (std::size_t i = 0; i < saved.size(); ++i) saved[i] = *Fields()[i];
    }
    ~TuningGuard() {
        for (std::size_t i = 0; i < saved.size(); ++i) *Fields()[i] = saved[i];
        LevelObj::OutlineColor = colours[0];
        LevelObj::LightColor = colours[1];
        LevelObj::MaskColor = colours[2];
    }
};

// What the pointer does in one frame.
enum class Act { Down, Hold, Up, Idle };

class LevelTest : public ::testing::Test {
protected:
    LevelTest() {
        engine::Screen::SetSize(kScreen, kScreen);
        engine.time().fixedDeltaTime = kStep;
        UsePointer(false);
        services.inputManager = manager.get();
        scene = engine.activeScene();

        // Straight down from 10 above the origin: x to the right, z up the screen.
        GameObject* cam = scene->CreateGameObject("Camera");
        cam->tag = "MainCamera";
        cam->transform()->SetPosition(Vector3(0, 10, 0));
        cam->transform()->SetEulerAngles(Vector3(90, 0, 0));
        camera = cam->AddComponent<engine::Camera>();
    }
    ~LevelTest() override {
        LevelGen::Instance = nullptr;
        engine.RemoveSubsystem(input.get());
    }

    // A mouse (false) or one finger (true) as the pointer, from the next frame on.
    void UsePointer(bool touch) {
        auto s = std::make_unique<engine::ScriptedInputSource>(touch);
        script = s.get();
        if (!input) {
            input = std::make_unique<engine::Input>(std::move(s));
            engine.AddSubsystem(input.get());
        } else {
            input->SetSource(std::move(s));
        }
        touch_ = touch;
        if (touch)
            manager->input = std::make_unique<TouchInput>();
        else
            manager->input = std::make_unique<MouseInput>();
    }

    // One frame of one physics step, with the pointer doing `act` at `at`.
    void Frame(Act act, Vector2 at = {0, 0}) {
        engine::RawInput raw;
        raw.mousePosition = at;
        if (!touch_) {
            raw.mouseDown[0] = act == Act::Down;
            raw.mouseHeld[0] = act == Act::Down || act == Act::Hold;
            raw.mouseUp[0] = act == Act::Up;
        } else if (act != Act::Idle) {
            engine::RawTouch t;
            t.fingerId = 1;
            t.position = at;
            t.phase = act == Act::Down ? engine::TouchPhase::Began
                      : act == Act::Up ? engine::TouchPhase::Ended
                                       : engine::TouchPhase::Stationary;
            t.beganThisFrame = act == Act::Down;
            raw.touches.push_back(t);
        }
        script->Push(raw);
        engine.Step(kStep);
    }
    // Frames with the pointer idle.
    void Steps(int n) {
        for (int i = 0; i < n; ++i) Frame(Act::Idle);
    }

    // Where a world point shows on the screen.
    Vector2 ScreenOf(const Vector3& point) const {
        const Vector3 p = camera->WorldToScreenPoint(point);
        return {p.x, p.y};
    }
    Vector2 ScreenOf(const GameObject* go) const { return ScreenOf(go->transform()->position()); }

    // The generator with its anchor at `anchor` and one box volume around the origin (20 wide, 10 high).
    LevelGen* Generator(const Vector3& anchor = Vector3(0, 1, 0)) {
        GameObject* a = scene->CreateGameObject("GenPos");
        a->transform()->SetPosition(anchor);
        GameObject* area = scene->CreateGameObject("PlayArea");
        area->SetLayer(2);
        auto* box = area->AddComponent<engine::BoxCollider>();
        box->SetSize(Vector3(20, 10, 20));
        box->SetEnabled(false);
        GameObject* g = scene->CreateGameObject("LevelGen");
        gen = g->AddComponent<LevelGen>();
        gen->genPos = a;
        gen->CheckBox = {box};
        return gen;
    }
    // A static slab whose top is at y = 0.
    void Floor() {
        GameObject* f = scene->CreateGameObject("Floor");
        f->transform()->SetPosition(Vector3(0, -0.5f, 0));
        f->AddComponent<engine::BoxCollider>()->SetSize(Vector3(40, 1, 40));
    }
    // A level object: a unit cube with a box collider, a rigid body and its own material.
    GameObject* Piece(const std::string& name, const Vector3& at) {
        GameObject* go = scene->CreateGameObject(name);
        go->transform()->SetPosition(at);
        go->AddComponent<engine::MeshFilter>()->sharedMesh = Cube();
        auto* r = go->AddComponent<engine::MeshRenderer>();
        r->SetSharedMaterial(std::make_shared<engine::Material>("Standard"));
        go->AddComponent<engine::BoxCollider>();
        go->AddComponent<engine::Rigidbody>();
        go->AddComponent<LevelObj>();
        return go;
    }
    static LevelObj* Obj(const GameObject* go) { return go->GetComponent<LevelObj>(); }
    // Init, then steps until the object has grown in and waits in the heap.
    void Grow(GameObject* go) {
        Obj(go)->Init();
        while (Obj(go)->State() == State::Init) Frame(Act::Idle);
    }

    static std::shared_ptr<engine::Mesh> Cube() {
        static auto cube = engine::Mesh::CreatePrimitive(engine::PrimitiveType::Cube);
        return cube;
    }

    TuningGuard tuning;
    engine::Engine engine;
    engine::PhysicsWorld world;
    std::unique_ptr<engine::Input> input;
    engine::ScriptedInputSource* script = nullptr;
    std::unique_ptr<InputManager> manager =
        std::make_unique<InputManager>(std::make_unique<MouseInput>(), nullptr);
    TestServices services;
    engine::Scene* scene = nullptr;
    engine::Camera* camera = nullptr;
    LevelGen* gen = nullptr;

private:
    bool touch_ = false;
};

}  // namespace leveltest
