// AppCore: the part of a run that needs no window: the engine, the HTTP client that the request queue
// sends through, the physics world, the tweens and the animation players, the dispatcher of the host's
// messages, and the start scene with its boot component. The app opens the rest of its services around it;
// the boot's end-to-end tests run on it alone, so that both boot the game the same way.
#pragma once

#include "app/start_scene.h"
#include "engine/anim/animation_system.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/http/http_client.h"
#include "engine/java/host_messages.h"
#include "engine/physics/physics_world.h"
#include "engine/tween/tween_manager.h"

class Launcher;

class AppCore {
public:
    AppCore();
    // Tears the scene down first (see Shutdown), then the subsystems, the engine last.
    ~AppCore();
    AppCore(const AppCore&) = delete;
    AppCore& operator=(const AppCore&) = delete;

    engine::Engine& engine() { return engine_; }
    engine::http::HttpClient& http() { return http_; }

    // Builds the start scene and returns its boot component, its settings already pointing at the
    // HTTP client; the caller sets the rest of them before the first frame.
    Launcher& BuildBoot(const StartSceneOptions& scene);
    // The boot component, or null before BuildBoot and after Shutdown.
    Launcher* boot() const;

    // Destroys every object of every scene, the boot and the services it owns with them. An owner
    // that opened services of its own around this calls it before they go, since the scene's objects
    // hold on to them (the audio player to the sound device, the request queue to the HTTP client).
    void Shutdown();

private:
    engine::Engine engine_;
    // These join engine_ as they are made, so they come right after it.
    engine::PhysicsWorld physics_;
    engine::TweenManager tweens_;
    engine::AnimationSystem animation_;
    engine::http::HttpClient http_;
    engine::java::HostMessageDispatcher hostMessages_;
    engine::Ref<Launcher> boot_;
};
