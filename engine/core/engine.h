// Engine: owns the scenes and runs one frame in a fixed order. The order is a contract:
//
//   1. Begin frame: advance the clock.
//   2. Poll: every subsystem's Poll() (window and input events, host messages, completions of
//      asynchronous work), then the main-thread queue.
//   3. Physics steps, as many as the fixed-step accumulator holds (capped): for each step FixedUpdate
//      on every behaviour, then every subsystem's PhysicsStep(), then the timed sequences waiting for a
//      physics step.
//   4. Start for every behaviour that has not started, then Update on every behaviour.
//   5. Timed sequences waiting for a frame, for seconds or for a condition; subsystems' AfterUpdate
//      (tweens).
//   6. LateUpdate on every behaviour.
//   7. Render: every subsystem's Render().
//   8. End of frame: destroy what was marked (OnDestroy runs then), then subsystems' EndFrame().
//
// A behaviour's first moment after Awake is Start: one added during a frame joins the physics steps and
// updates of the next frame.
// An exception escaping a moment, a callback or a timed sequence is logged and the next call runs.
// The app drives Step() from the real clock; tests call Step(dt) with exact frame times.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/coroutine.h"
#include "engine/core/layers.h"
#include "engine/core/main_thread.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/single_instance.h"
#include "engine/core/subsystem.h"
#include "engine/core/time.h"

namespace engine {

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine of this process, or null. One lives at a time (engine/core/single_instance.h).
    static Engine* Current() { return SingleInstance<Engine>::Current(); }

    // Destroys every object of every scene (OnDestroy runs) and ends every timed sequence. The owner
    // of the engine calls it while the services those objects use (HTTP client, audio device...) still
    // exist; the destructor does it too, for what is left.
    void Shutdown();

    // Runs one frame whose clock advanced `dt` seconds of unscaled time. No clamping: the caller
    // gives the frame time it wants (the app clamps the real clock's dt before calling).
    void Step(float dt);

    TimeState& time() { return time_; }
    const TimeState& time() const { return time_; }
    Random& random() { return random_; }
    Layers& layers() { return layers_; }
    MainThreadQueue& mainThread() { return mainThread_; }

    // --- scenes
    Scene* activeScene() const { return active_; }
    void SetActiveScene(Scene* s) { active_ = s; }
    Scene* persistentScene() const { return persistent_.get(); }
    std::vector<Scene*> loadedScenes() const;
    Scene* GetSceneByName(const std::string& name) const;
    // Creates an empty loaded scene (it becomes active when there was none).
    Scene* CreateScene(std::string name);
    // Loads a scene built by `populate`. Single mode marks every object of the loaded scenes for
    // destruction (the persistent scene keeps its objects) and makes the new scene active; additive
    // mode keeps the others. Awake runs for every component of the new scene after `populate`
    // returns, before any Start.
    Scene* LoadScene(std::string name, LoadSceneMode mode, const std::function<void(Scene&)>& populate);
    // Marks the scene's objects for destruction and removes it at the end of the frame.
    void UnloadScene(Scene* s);
    // Moves the object's root to the persistent scene.
    void DontDestroyOnLoad(GameObject* go);
    // True while a scene is being populated (Awake is held back until it is in place).
    bool populating() const { return populating_ > 0; }

    // --- destruction
    // Marks the object (a GameObject with its children and components, or a component) for
    // destruction at the end of the frame. Destroying the Transform destroys its object.
    void Destroy(Object* obj);
    // Removes it at once (for code that must not see it again this frame). Never call it on a
    // behaviour that is running its own moment.
    void DestroyImmediate(Object* obj);

    // --- lifecycle from the platform
    void SetPaused(bool paused);
    bool paused() const { return paused_; }
    void Quit();
    bool quitRequested() const { return quitRequested_; }
    void RequestQuit() { quitRequested_ = true; }

    // --- subsystems (not owned; the owner keeps the registration alive)
    void AddSubsystem(Subsystem* s);
    void RemoveSubsystem(Subsystem* s);

    // --- timed sequences
    CoHandle StartCoroutine(Behaviour* owner, Co co);
    void StopCoroutine(CoHandle h);
    void StopAllCoroutines(Behaviour* owner);
    std::size_t coroutineCount() const;

    // --- used by GameObject / Behaviour
    void RegisterBehaviour(Behaviour* b);
    void OnObjectActivated(GameObject* go);
    void OnObjectDeactivated(GameObject* go);
    void RunAwake(Behaviour* b);
    void RunEnable(Behaviour* b);
    void RunDisable(Behaviour* b);
    // Something that decides whether `b` receives moments changed (enabled, awake, started, marked, or
    // its object's activity): its entry in the dispatch list follows.
    void RefreshDispatch(Behaviour* b);
    std::size_t behaviourCount() const;

private:
    struct CoEntry;
    void ResumeCoroutines(bool physics);
    bool Resume(CoEntry& e);
    bool WaitOver(const CoEntry& e, bool physics) const;
    void DestroyMarked();
    void DestroyNow(GameObject* go);
    void DestroyComponentNow(Component* c);
    void CallOnDestroyTree(GameObject* go);
    void TearDown(Component* c);
    void Unlist(Behaviour* b);
    void RefreshDispatchOf(GameObject* go);
    // Calls fn on every listed behaviour whose dispatch state masked by `mask` is `want`.
    template <class Fn>
    void ForEachBehaviour(const char* moment, std::uint8_t mask, std::uint8_t want, Fn&& fn);

    SingleInstance<Engine> instance_{this, "an engine"};

    TimeState time_;
    Random random_;
    Layers layers_;
    MainThreadQueue mainThread_;
    double accumulator_ = 0;
    bool paused_ = false;
    bool quitRequested_ = false;
    bool quitDone_ = false;

    std::vector<std::unique_ptr<Scene>> scenes_;
    std::unique_ptr<Scene> persistent_;
    std::vector<Scene*> unloading_;
    Scene* active_ = nullptr;
    int nextSceneHandle_ = 1;
    int populating_ = 0;
    std::vector<Behaviour*> pendingAwake_;

    // Every listed behaviour in order of addition (null slots compacted at frame end), with whether it
    // receives moments now. The state is kept up to date by every change that bears on it, so that a
    // moment's pass reads only this list: no behaviour's or object's flags through their pointers.
    static constexpr std::uint8_t kRunnable = 1;  // awake, enabled, active in the hierarchy, not marked
    static constexpr std::uint8_t kStarted = 2;
    struct Listed {
        Behaviour* behaviour;
        std::uint8_t state;
    };
    std::vector<Listed> behaviours_;
    std::size_t nullBehaviours_ = 0;
    std::size_t unstarted_ = 0;  // listed behaviours whose Start has not run
    // What Destroy marked, by life cell: an object freed by its owner before the end of the frame reads as
    // null here instead of dangling.
    std::vector<std::shared_ptr<Object*>> marked_;
    std::vector<Subsystem*> subsystems_;

    std::vector<std::unique_ptr<CoEntry>> coroutines_;
    std::uint64_t nextCoId_ = 1;
};

// Shorthands for the current engine's clock and services.
inline TimeState& Time() {
    return Engine::Current()->time();
}
inline void Destroy(Object* obj) {
    Engine::Current()->Destroy(obj);
}
inline void DontDestroyOnLoad(GameObject* go) {
    Engine::Current()->DontDestroyOnLoad(go);
}

}  // namespace engine
