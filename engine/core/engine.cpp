/*
 * Drives the frame loop and owns the lifetime of scenes, behaviours and timed sequences. Step
 * advances the clock, then makes passes over a flat list whose per-behaviour state byte decides
 * who is called, so a change to a behaviour's flags must be followed by RefreshDispatch.
 * Destruction has two stages: Destroy marks and silences an object, and DestroyMarked tears it
 * down near the end of the frame. Removal elsewhere leaves null slots or finished flags, because
 * passes walk these lists by index while callbacks change them. Sequences are stacks of coroutine
 * handles, resumed once their wait is over.
 */
#include "engine/core/engine.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "engine/core/errors.h"
#include "engine/core/frame_timing.h"
#include "engine/core/log.h"

namespace engine {

namespace {
// Absorbs rounding in summed times. With a fixed step of 0.02, an accumulator at 0.0199999 still
// gets its step now rather than one frame late.
constexpr double kTimeEpsilon = 1e-6;

// Gives log text such as "Awake on 'Door'"; without a behaviour or its object, only the moment
// remains.
std::string Where(const char* moment, const Behaviour* b) {
    std::string w(moment);
    if (b && b->gameObject()) {
        w += " on '";
        w += b->gameObject()->Name();
        w += "'";
    }
    return w;
}
}  // namespace

// One timed sequence. Entries are held by pointer, so a reference to one stays valid while the
// sequence it runs starts others and coroutines_ grows.
struct Engine::CoEntry {
    std::uint64_t id = 0;
    // Tells a sequence started without an owner, which runs on by itself, from one whose owner has
    // since gone, which must end.
    bool hasOwner = false;
    Ref<Behaviour> owner;
    // Used only to compare addresses in StopAllCoroutines; the owner is reached through the Ref.
    Behaviour* ownerRaw = nullptr;
    Co::Handle root;
    std::vector<Co::Handle> stack;  // root first; the innermost running child last
    // Set while Resume is on the stack for this entry. It bars a second resume, and keeps the
    // entry from being erased with its frame still executing.
    bool running = false;
    bool finished = false;

    ~CoEntry() {
        if (root) root.destroy();  // the root's frame owns its children's frames
    }
};

// Handle 0 belongs to the persistent scene and CreateScene counts from 1. The first scene becomes
// active because active_ is still null.
Engine::Engine() : persistent_(std::make_unique<Scene>("DontDestroyOnLoad", 0)) {
    active_ = CreateScene("Untitled");
}

Engine::~Engine() {
    Shutdown();
    persistent_.reset();
}

// Sequences end first, while the objects their frames may refer to still exist. OnDestroy then
// runs across all scenes before any scene is freed. A second call finds the lists empty, so the
// destructor can repeat it.
void Engine::Shutdown() {
    coroutines_.clear();
    // By index: an OnDestroy may make new objects, which then go down with the rest.
    for (std::size_t i = 0; i < scenes_.size(); ++i)
        for (std::size_t j = 0; j < scenes_[i]->roots_.size(); ++j)
            CallOnDestroyTree(scenes_[i]->roots_[j].get());
    for (std::size_t j = 0; j < persistent_->roots_.size(); ++j)
        CallOnDestroyTree(persistent_->roots_[j].get());
    behaviours_.clear();
    nullBehaviours_ = 0;
    unstarted_ = 0;
    pendingAwake_.clear();
    marked_.clear();
    unloading_.clear();
    scenes_.clear();
    persistent_->roots_.clear();
    active_ = nullptr;
}

// ---------------------------------------------------------------- frame

template <class Fn>
void Engine::ForEachBehaviour(const char* moment, std::uint8_t mask, std::uint8_t want, Fn&& fn) {
    // What is added during the pass waits for the next one. A moment may add behaviours, so the list
    // is indexed afresh each time.
    const std::size_t n = behaviours_.size();
    // The count stays valid throughout: Unlist nulls slots without shifting them, and compaction
    // happens only in DestroyMarked, outside any pass.
    for (std::size_t i = 0; i < n; ++i) {
        // The state is read at each turn, so a behaviour disabled by an earlier one in the same
        // pass is skipped. Null slots have state 0 and every caller wants at least kRunnable, so
        // fn never gets null.
        if ((behaviours_[i].state & mask) != want) continue;
        Behaviour* b = behaviours_[i].behaviour;
        try {
            fn(b);
        } catch (...) {
            ReportException(Where(moment, b), std::current_exception());
        }
    }
}

void Engine::Step(float dt) {
    frame_timing::BeginFrame();
    // 1. Begin frame.
    TimeState& t = time_;
    // A negative step counts as zero, so the unscaled clock cannot run backwards.
    if (dt < 0) dt = 0;
    t.unscaledDeltaTime = dt;
    t.deltaTime = dt * t.timeScale;
    // Moves a fifth of the way to the new delta: from 0.016 with a delta of 0.026 it becomes
    // 0.018. The first frame has no past to blend with and takes the delta itself, which is why
    // frameCount is raised only afterwards.
    t.smoothDeltaTime =
        t.frameCount == 0 ? t.deltaTime : t.smoothDeltaTime + (t.deltaTime - t.smoothDeltaTime) * 0.2f;
    t.time += t.deltaTime;
    t.unscaledTime += dt;
    ++t.frameCount;

    // 2. Poll the platform and completions.
    for (std::size_t i = 0; i < subsystems_.size(); ++i) Guarded("Poll", [&] { subsystems_[i]->Poll(); });
    mainThread_.Drain();

    // 3. Physics steps.
    if (t.fixedDeltaTime > 0) {
        // Scaled time feeds the steps, so a timeScale of 0 halts physics. The remainder carries
        // over: a 0.05 frame with 0.02 steps runs two and leaves 0.01 for the next frame.
        accumulator_ += t.deltaTime;
        int steps = 0;
        const float frameDelta = t.deltaTime;
        while (accumulator_ + kTimeEpsilon >= t.fixedDeltaTime && steps < t.maxPhysicsStepsPerFrame) {
            accumulator_ -= t.fixedDeltaTime;
            ++steps;
            t.inFixedStep = true;
            // Code run inside a step reads the step's length as deltaTime; the frame's own value
            // is put back after each step.
            t.deltaTime = t.fixedDeltaTime;
            ForEachBehaviour("FixedUpdate", kRunnable | kStarted, kRunnable | kStarted,
                             [](Behaviour* b) { b->FixedUpdate(); });
            {
                frame_timing::Scope physics(frame_timing::Part::Physics);
                for (std::size_t i = 0; i < subsystems_.size(); ++i)
                    Guarded("PhysicsStep", [&] { subsystems_[i]->PhysicsStep(t.fixedDeltaTime); });
            }
            // Both counters move after FixedUpdate and before the sequences. A NextPhysicsStep
            // awaited in FixedUpdate is therefore over in this same step, while one awaited by a
            // sequence resumed below waits for the next step.
            t.fixedTime += t.fixedDeltaTime;
            ++t.physicsStepCount;
            ResumeCoroutines(true);
            t.inFixedStep = false;
            t.deltaTime = frameDelta;
        }
        // At the cap, a backlog of a whole step or more is dropped so that slow frames do not pile
        // up work. With a cap of 4 and 0.02 steps, a 0.2 frame runs four and discards 0.12.
        if (steps == t.maxPhysicsStepsPerFrame && accumulator_ >= t.fixedDeltaTime) accumulator_ = 0;
        // The epsilon can let a step start slightly early and leave a tiny negative remainder.
        if (accumulator_ < 0) accumulator_ = 0;
    }

    // 4. Start, then Update.
    if (unstarted_ > 0) {
        // Masking both bits but wanting only kRunnable selects the behaviours that are ready and
        // not yet started.
        ForEachBehaviour("Start", kRunnable | kStarted, kRunnable, [this](Behaviour* b) {
            // Flag, count and state change before the call: a Start that throws is not run again,
            // Unlist does not lower the count twice, and the Update pass below already includes
            // this behaviour.
            b->started_ = true;
            --unstarted_;
            RefreshDispatch(b);
            b->Start();
        });
    }
    ForEachBehaviour("Update", kRunnable | kStarted, kRunnable | kStarted, [](Behaviour* b) { b->Update(); });

    // 5. Timed sequences, then tweens.
    ResumeCoroutines(false);
    for (std::size_t i = 0; i < subsystems_.size(); ++i)
        Guarded("AfterUpdate", [&] { subsystems_[i]->AfterUpdate(t.deltaTime); });

    // 6. LateUpdate.
    ForEachBehaviour("LateUpdate", kRunnable | kStarted, kRunnable | kStarted,
                     [](Behaviour* b) { b->LateUpdate(); });

    // 7. Render.
    {
        // The inner block ends the rendering measurement before destruction begins.
        frame_timing::Scope rendering(frame_timing::Part::Rendering);
        for (std::size_t i = 0; i < subsystems_.size(); ++i)
            Guarded("Render", [&] { subsystems_[i]->Render(); });
    }

    // 8. End of frame.
    DestroyMarked();
    for (std::size_t i = 0; i < subsystems_.size(); ++i)
        Guarded("EndFrame", [&] { subsystems_[i]->EndFrame(); });
    frame_timing::EndFrame();
}

// ---------------------------------------------------------------- behaviours

void Engine::RegisterBehaviour(Behaviour* b) {
    // Registering twice would give one behaviour two slots and two calls per moment.
    if (b->listed_) return;
    b->listed_ = true;
    b->listIndex_ = behaviours_.size();
    behaviours_.push_back({b, 0});
    if (!b->started_) ++unstarted_;
    RefreshDispatch(b);
}

// Rebuilds the state from the flags, so it can be called after any change, in any number. A
// behaviour that is unlisted, or whose slot holds another, is left alone. An awake, enabled,
// active behaviour gets 1 before Start and 3 after.
void Engine::RefreshDispatch(Behaviour* b) {
    if (!b->listed_ || b->listIndex_ >= behaviours_.size() || behaviours_[b->listIndex_].behaviour != b)
        return;
    std::uint8_t state = 0;
    if (b->awoken_ && b->enabled_ && !b->IsMarkedForDestroy() && b->gameObject()->activeInHierarchy())
        state |= kRunnable;
    if (b->started_) state |= kStarted;
    behaviours_[b->listIndex_].state = state;
}

void Engine::RefreshDispatchOf(GameObject* go) {
    for (auto& c : go->components_)
        if (auto* b = dynamic_cast<Behaviour*>(c.get())) RefreshDispatch(b);
}

// The slot is nulled, not erased, so that the listIndex_ of other behaviours and a pass in
// progress stay right; DestroyMarked closes the gaps.
void Engine::Unlist(Behaviour* b) {
    if (!b->listed_) return;
    b->listed_ = false;
    if (!b->started_) --unstarted_;
    if (b->listIndex_ < behaviours_.size() && behaviours_[b->listIndex_].behaviour == b) {
        behaviours_[b->listIndex_] = {nullptr, 0};
        ++nullBehaviours_;
    }
    // LoadScene turns these raw pointers into Refs later, so a behaviour about to be freed must
    // not stay among them.
    pendingAwake_.erase(std::remove(pendingAwake_.begin(), pendingAwake_.end(), b), pendingAwake_.end());
}

std::size_t Engine::behaviourCount() const {
    return behaviours_.size() - nullBehaviours_;
}

// Wakes a behaviour at most once. While a scene is being populated it only queues it, without
// duplicates, for LoadScene to wake.
void Engine::RunAwake(Behaviour* b) {
    if (b->awoken_ || b->IsMarkedForDestroy()) return;
    if (populating_ > 0) {
        if (std::find(pendingAwake_.begin(), pendingAwake_.end(), b) == pendingAwake_.end())
            pendingAwake_.push_back(b);
        return;
    }
    // Set before the call, so an activation triggered from inside Awake does not run Awake again.
    b->awoken_ = true;
    RefreshDispatch(b);
    Guarded(Where("Awake", b), [&] { b->Awake(); });
}

// enabledCalled_ pairs this with RunDisable: OnEnable cannot repeat until an OnDisable has been
// due. A behaviour still held back from Awake is turned away by the first test.
void Engine::RunEnable(Behaviour* b) {
    if (!b->awoken_ || b->enabledCalled_ || !b->enabled_ || b->IsMarkedForDestroy()) return;
    if (!b->gameObject()->activeInHierarchy()) return;
    b->enabledCalled_ = true;
    Guarded(Where("OnEnable", b), [&] { b->OnEnable(); });
}

// Sequences stop even if OnEnable never ran; only the OnDisable call depends on it.
void Engine::RunDisable(Behaviour* b) {
    StopAllCoroutines(b);
    if (!b->enabledCalled_) return;
    b->enabledCalled_ = false;
    Guarded(Where("OnDisable", b), [&] { b->OnDisable(); });
}

// Each behaviour gets Awake and OnEnable before the next component is looked at. The loop goes by
// index and rereads the size because these calls may add components.
void Engine::OnObjectActivated(GameObject* go) {
    RefreshDispatchOf(go);
    for (std::size_t i = 0; i < go->components_.size(); ++i) {
        if (auto* b = dynamic_cast<Behaviour*>(go->components_[i].get())) {
            RunAwake(b);
            RunEnable(b);
        }
    }
}

// States are refreshed first, so a pass in progress already skips these behaviours when their
// OnDisable runs.
void Engine::OnObjectDeactivated(GameObject* go) {
    RefreshDispatchOf(go);
    for (std::size_t i = 0; i < go->components_.size(); ++i)
        if (auto* b = dynamic_cast<Behaviour*>(go->components_[i].get())) RunDisable(b);
}

// Only kRunnable is tested, so behaviours still waiting for Start hear of the pause too. Repeating
// the current value calls nobody.
void Engine::SetPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    ForEachBehaviour("OnApplicationPause", kRunnable, kRunnable,
                     [paused](Behaviour* b) { b->OnApplicationPause(paused); });
}

// quitDone_ is separate from quitRequested_ so that a Quit following RequestQuit still notifies
// the behaviours, once.
void Engine::Quit() {
    if (quitDone_) return;
    quitDone_ = true;
    quitRequested_ = true;
    ForEachBehaviour("OnApplicationQuit", kRunnable, kRunnable, [](Behaviour* b) { b->OnApplicationQuit(); });
}

// ---------------------------------------------------------------- subsystems

void Engine::AddSubsystem(Subsystem* s) {
    // Registration order is the call order in each phase of Step; adding the same subsystem again
    // changes nothing.
    if (std::find(subsystems_.begin(), subsystems_.end(), s) == subsystems_.end()) subsystems_.push_back(s);
}

void Engine::RemoveSubsystem(Subsystem* s) {
    subsystems_.erase(std::remove(subsystems_.begin(), subsystems_.end(), s), subsystems_.end());
}

// ---------------------------------------------------------------- scenes

std::vector<Scene*> Engine::loadedScenes() const {
    // Scenes waiting to be removed are left out, and the persistent scene comes last.
    std::vector<Scene*> out;
    for (auto& s : scenes_)
        if (s->loaded_) out.push_back(s.get());
    out.push_back(persistent_.get());
    return out;
}

// With equal names the one created first wins. The persistent scene is not searched.
Scene* Engine::GetSceneByName(const std::string& name) const {
    for (auto& s : scenes_)
        if (s->loaded_ && s->name_ == name) return s.get();
    return nullptr;
}

Scene* Engine::CreateScene(std::string name) {
    scenes_.push_back(std::make_unique<Scene>(std::move(name), nextSceneHandle_++));
    Scene* s = scenes_.back().get();
    if (!active_) active_ = s;
    return s;
}

Scene* Engine::LoadScene(std::string name, LoadSceneMode mode, const std::function<void(Scene&)>& populate) {
    // UnloadScene only marks, and scenes_ keeps its entries until the end of the frame, so this
    // loop can call it while iterating.
    if (mode == LoadSceneMode::Single) {
        for (auto& s : scenes_)
            if (s->loaded_) UnloadScene(s.get());
    }
    Scene* scene = CreateScene(std::move(name));
    if (mode == LoadSceneMode::Single || !active_ || !active_->loaded_) active_ = scene;

    // A counter, since populate may itself load a scene; only the outermost load releases the held
    // Awakes.
    ++populating_;
    try {
        if (populate) populate(*scene);
    } catch (...) {
        // The count must drop on failure as well, or later Awakes would be held back for good. The
        // caller gets the exception.
        --populating_;
        throw;
    }
    if (--populating_ == 0) {
        // Refs, because one behaviour's Awake may destroy another that is still waiting in this
        // list.
        std::vector<Ref<Behaviour>> pending(pendingAwake_.begin(), pendingAwake_.end());
        pendingAwake_.clear();
        // All Awakes run before the first OnEnable, so an OnEnable can rely on its neighbours
        // being awake. A behaviour whose object was deactivated meanwhile is passed over and wakes
        // on activation.
        for (auto& r : pending)
            if (Behaviour* b = r.Get(); b && b->gameObject()->activeInHierarchy()) RunAwake(b);
        for (auto& r : pending)
            if (Behaviour* b = r.Get()) RunEnable(b);
    }
    return scene;
}

// The scene disappears from lookups at once, but its memory stays until DestroyMarked. Null,
// persistent and already unloaded scenes are ignored.
void Engine::UnloadScene(Scene* s) {
    if (!s || s == persistent_.get() || !s->loaded_) return;
    s->loaded_ = false;
    for (auto& r : s->roots_) Destroy(r.get());
    unloading_.push_back(s);
    if (active_ == s) active_ = nullptr;
}

void Engine::DontDestroyOnLoad(GameObject* go) {
    if (!go) return;
    // Scenes list only roots, so a child cannot move alone: the whole tree goes with it.
    GameObject* root = go->transform()->root()->gameObject();
    Scene* from = root->scene_;
    if (from == persistent_.get()) return;
    auto& list = from->roots_;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == root) {
            // Ownership is taken out before the erase, which would otherwise free the object.
            std::unique_ptr<GameObject> owned = std::move(*it);
            list.erase(it);
            persistent_->roots_.push_back(std::move(owned));
            root->SetSceneRecursive(persistent_.get());
            return;
        }
    }
}

// ---------------------------------------------------------------- destruction

namespace {
void MarkTree(GameObject* go, std::vector<Object*>& out);
}

// Marking silences the object at once, though it is freed later: its sequences stop and its
// dispatch state drops to 0. Marking again has no effect.
void Engine::Destroy(Object* obj) {
    if (!obj || obj->IsMarkedForDestroy()) return;
    if (auto* t = dynamic_cast<Transform*>(obj)) obj = t->gameObject();
    if (auto* go = dynamic_cast<GameObject*>(obj)) {
        std::vector<Object*> tree;
        MarkTree(go, tree);
        for (Object* o : tree) {
            // The mark comes before RefreshDispatch, which reads it to clear kRunnable.
            o->MarkForDestroy();
            if (auto* b = dynamic_cast<Behaviour*>(o)) {
                StopAllCoroutines(b);
                RefreshDispatch(b);
            }
        }
        // One cell stands for the whole tree, since DestroyNow takes the children along. If a
        // child was marked earlier on its own, whichever is handled first leaves nothing for the
        // other cell to repeat.
        marked_.push_back(go->LifeCell());
        return;
    }
    obj->MarkForDestroy();
    if (auto* b = dynamic_cast<Behaviour*>(obj)) {
        StopAllCoroutines(b);
        RefreshDispatch(b);
    }
    marked_.push_back(obj->LifeCell());
}

namespace {
// Collects the object, its components, then each child's subtree, so the callers' loop needs no
// recursion.
void MarkTree(GameObject* go, std::vector<Object*>& out) {
    out.push_back(go);
    for (auto& c : go->components()) out.push_back(c.get());
    for (auto& child : go->transform()->children()) MarkTree(child.get(), out);
}
}  // namespace

// Skips the marking and the wait. If the object was marked before, its cell in marked_ reads null
// by the time DestroyMarked gets there.
void Engine::DestroyImmediate(Object* obj) {
    if (!obj) return;
    if (auto* t = dynamic_cast<Transform*>(obj)) obj = t->gameObject();
    if (auto* go = dynamic_cast<GameObject*>(obj)) {
        DestroyNow(go);
    } else if (auto* c = dynamic_cast<Component*>(obj)) {
        DestroyComponentNow(c);
    }
}

// The last moments of a component about to be freed: its sequences stop, a behaviour that was
// enabled gets OnDisable, and OnDestroy runs (for a behaviour, only if it ever woke).
void Engine::TearDown(Component* c) {
    // Set before the callbacks, so CallOnDestroyTree, which looks for components without this
    // flag, does not pick the same one twice.
    c->tornDown_ = true;
    if (auto* b = dynamic_cast<Behaviour*>(c)) {
        StopAllCoroutines(b);
        if (b->enabledCalled_) {
            b->enabledCalled_ = false;
            Guarded(Where("OnDisable", b), [&] { b->OnDisable(); });
        }
        if (b->awoken_) Guarded(Where("OnDestroy", b), [&] { b->OnDestroy(); });
        // Comes after the callbacks: from here RefreshDispatch ignores the behaviour, so nothing
        // can give it a live slot again.
        Unlist(b);
    } else {
        Guarded("OnDestroy", [&] { c->OnDestroy(); });
    }
}

// Children go before their parent's components, and components from last to first. Nothing is
// freed here; the callers do that.
void Engine::CallOnDestroyTree(GameObject* go) {
    // An OnDestroy may add children or components to the object that is going (a guard that tweens or
    // waits on it): everything the object holds when it goes must have been torn down, or a behaviour
    // added late would stay listed after it is freed. So the lists are read afresh after every call;
    // children are appended, so each is visited once.
    Ref<GameObject> alive(go);
    const auto& children = go->transform()->children();
    std::size_t visited = 0;
    for (;;) {
        for (; alive && visited < children.size(); ++visited) CallOnDestroyTree(children[visited].get());
        if (!alive) return;
        // Says whether this round ran any OnDestroy of the object's own components. Suppose one
        // child was visited and a component then adds another: visited is 1, the size 2, and a
        // further round is needed.
        bool toreDown = false;
        // Bounded, so that an OnDestroy that adds a component every time it runs cannot hold the frame.
        for (int added = 0; alive && added < 4096; ++added) {
            Component* next = nullptr;
            for (std::size_t i = go->components_.size(); i-- > 0;) {
                if (!go->components_[i]->tornDown_) {
                    next = go->components_[i].get();
                    break;
                }
            }
            if (!next) break;
            TearDown(next);
            toreDown = true;
        }
        if (!alive || !toreDown || visited == children.size()) return;
    }
}

void Engine::DestroyNow(GameObject* go) {
    Ref<GameObject> alive(go);
    CallOnDestroyTree(go);
    if (!alive) return;  // an OnDestroy already removed it
    // Looked up after the callbacks, so it is the parent the object has now. The parent's child
    // list, or the scene's root list, is the owner.
    Transform* parent = go->transform()->parent();
    auto& list = parent ? parent->children_ : go->scene_->roots_;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == go) {
            // Out of the list before it is freed, so code run by its destruction does not meet it
            // there.
            std::unique_ptr<GameObject> dying = std::move(*it);
            list.erase(it);
            dying.reset();
            return;
        }
    }
}

// A Transform stands for its whole object; other components are torn down first and then handed to
// their object for removal.
void Engine::DestroyComponentNow(Component* c) {
    if (auto* t = dynamic_cast<Transform*>(c)) {
        DestroyNow(t->gameObject());
        return;
    }
    TearDown(c);
    if (GameObject* go = c->gameObject()) go->RemoveComponent(c);
}

void Engine::DestroyMarked() {
    // OnDestroy may destroy more; keep going until nothing is marked.
    for (int round = 0; round < 16 && !marked_.empty(); ++round) {
        std::vector<std::shared_ptr<Object*>> cells;
        // Swapping lets an OnDestroy mark more objects without disturbing the loop; they are taken
        // in the next round. Marks left after 16 rounds stay for the next frame.
        cells.swap(marked_);
        for (auto& cell : cells) {
            Object* o = *cell;
            if (!o) continue;
            if (auto* go = dynamic_cast<GameObject*>(o))
                DestroyNow(go);
            else if (auto* c = dynamic_cast<Component*>(o))
                DestroyComponentNow(c);
        }
    }
    for (Scene* s : unloading_) {
        for (auto it = scenes_.begin(); it != scenes_.end(); ++it) {
            if (it->get() == s) {
                if (active_ == s) active_ = nullptr;
                scenes_.erase(it);
                break;
            }
        }
    }
    unloading_.clear();
    // With no break, the loaded scene created last wins. If none is left a new empty one is made,
    // so a frame does not end this step without an active scene.
    if (!active_) {
        for (auto& s : scenes_)
            if (s->loaded_) active_ = s.get();
        if (!active_) active_ = CreateScene("Untitled");
    }
    // Closes the gaps in order and renumbers: A, null, B becomes A, B, with B's listIndex_ going
    // from 2 to 1.
    if (nullBehaviours_ > 0) {
        std::size_t w = 0;
        for (std::size_t r = 0; r < behaviours_.size(); ++r) {
            if (Behaviour* b = behaviours_[r].behaviour) {
                b->listIndex_ = w;
                behaviours_[w++] = behaviours_[r];
            }
        }
        behaviours_.resize(w);
        nullBehaviours_ = 0;
    }
    // Erasing an entry destroys its coroutine frames, so one that is still running is kept.
    coroutines_.erase(
        std::remove_if(coroutines_.begin(), coroutines_.end(),
                       [](const std::unique_ptr<CoEntry>& e) { return e->finished && !e->running; }),
        coroutines_.end());
}

// ---------------------------------------------------------------- timed sequences

void WaitSeconds::await_suspend(Co::Handle h) const {
    // Seconds count on the scaled clock: awaited at 2.0 for 0.5, the target is 2.5. The stamp
    // makes even a wait of zero last until a later frame.
    const TimeState& t = Engine::Current()->time();
    WaitState& w = h.promise().wait;
    // Starts from a blank state so that no predicate or child of an earlier wait lingers.
    w = WaitState{};
    w.kind = WaitKind::Seconds;
    w.target = t.time + static_cast<double>(seconds);
    w.stamp = t.frameCount;
}

void WaitRealtime::await_suspend(Co::Handle h) const {
    // Uses the unscaled clock, so the wait goes on while timeScale is 0.
    const TimeState& t = Engine::Current()->time();
    WaitState& w = h.promise().wait;
    w = WaitState{};
    w.kind = WaitKind::Realtime;
    w.target = t.unscaledTime + static_cast<double>(seconds);
    w.stamp = t.frameCount;
}

void NextFrame::await_suspend(Co::Handle h) const {
    WaitState& w = h.promise().wait;
    w = WaitState{};
    w.kind = WaitKind::Frame;
    w.stamp = Engine::Current()->time().frameCount;
}

// Stamps the physics step count, not the frame count, as a frame may hold several steps or none.
void NextPhysicsStep::await_suspend(Co::Handle h) const {
    WaitState& w = h.promise().wait;
    w = WaitState{};
    w.kind = WaitKind::PhysicsStep;
    w.stamp = Engine::Current()->time().physicsStepCount;
}

// Moves the predicate into the wait state. WaitOver does not test the stamp for this kind, so a
// wait begun in Update can end in the same frame.
void WaitUntil::await_suspend(Co::Handle h) {
    WaitState& w = h.promise().wait;
    w = WaitState{};
    w.kind = WaitKind::Until;
    w.until = std::move(predicate);
    w.stamp = Engine::Current()->time().frameCount;
}

void Co::ChildAwaiter::await_resume() {
    // Rethrows a child's failure at the parent's co_await, where the parent may catch it.
    if (child && child.promise().error) std::rethrow_exception(child.promise().error);
}

// Runs the sequence up to its first wait before returning. An empty Co or an owner that is marked
// or inactive gives an empty handle; the released frame is then destroyed by hand, as no entry
// owns it.
CoHandle Engine::StartCoroutine(Behaviour* owner, Co co) {
    Co::Handle h = co.Release();
    if (!h) return {};
    if (owner && (owner->IsMarkedForDestroy() || !owner->isActiveAndEnabled())) {
        h.destroy();
        return {};
    }
    auto entry = std::make_unique<CoEntry>();
    entry->id = nextCoId_++;
    entry->hasOwner = owner != nullptr;
    entry->owner = Ref<Behaviour>(owner);
    entry->ownerRaw = owner;
    entry->root = h;
    entry->stack.push_back(h);
    CoEntry* e = entry.get();
    // Stored before the first resume, so that a stop called from inside the sequence finds it.
    coroutines_.push_back(std::move(entry));
    CoHandle handle{e->id};
    if (!Resume(*e)) e->finished = true;
    return handle;
}

// Returns false once the sequence has ended or been stopped. With a root awaiting a child, the
// stack grows from root to root, child; when the child is done it is popped and the root resumes
// in the same call.
bool Engine::Resume(CoEntry& e) {
    e.running = true;
    bool alive = true;
    for (;;) {
        Co::Handle top = e.stack.back();
        top.resume();
        if (e.finished) {  // stopped from inside
            alive = false;
            break;
        }
        if (top.done()) {
            e.stack.pop_back();
            if (e.stack.empty()) {
                // Only an error that got past every parent reaches this point and is logged.
                if (top.promise().error)
                    ReportException(Where("timed sequence", e.owner.Get()), top.promise().error);
                alive = false;
                break;
            }
            continue;  // the parent picks up where it waited for this child
        }
        WaitState& w = top.promise().wait;
        if (w.kind == WaitKind::Child) {
            e.stack.push_back(Co::Handle::from_address(w.child.address()));
            continue;
        }
        break;  // waiting for the engine
    }
    e.running = false;
    return alive;
}

// The physics flag splits the kinds between the two passes, so a sequence waiting for a step is
// not resumed by the frame pass, nor the reverse.
bool Engine::WaitOver(const CoEntry& e, bool physics) const {
    const WaitState& w = e.stack.back().promise().wait;
    const TimeState& t = time_;
    switch (w.kind) {
        case WaitKind::PhysicsStep:
            return physics && t.physicsStepCount > w.stamp;
        case WaitKind::Frame:
            return !physics && t.frameCount > w.stamp;
        case WaitKind::Seconds:
            return !physics && t.frameCount > w.stamp && t.time + kTimeEpsilon >= w.target;
        case WaitKind::Realtime:
            return !physics && t.frameCount > w.stamp && t.unscaledTime + kTimeEpsilon >= w.target;
        case WaitKind::Until:
            // An empty predicate counts as met.
            return !physics && (!w.until || w.until());
        case WaitKind::None:
            return !physics;
        // Resume pushes the awaited child, so the innermost entry is not normally in this state.
        case WaitKind::Child:
            return false;
    }
    return false;
}

void Engine::ResumeCoroutines(bool physics) {
    // Sequences started during the pass have already run to their first wait and are looked at
    // again in the next pass.
    const std::size_t n = coroutines_.size();
    for (std::size_t i = 0; i < n; ++i) {
        CoEntry& e = *coroutines_[i];
        if (e.finished || e.running) continue;
        if (e.hasOwner) {
            Behaviour* b = e.owner.Get();
            // An owner that is gone, marked or inactive ends the sequence instead of suspending
            // it.
            if (!b || b->IsMarkedForDestroy() || !b->isActiveAndEnabled()) {
                e.finished = true;
                continue;
            }
        }
        bool ready = false;
        try {
            ready = WaitOver(e, physics);
        } catch (...) {
            ReportException(Where("timed sequence condition", e.owner.Get()), std::current_exception());
            e.finished = true;
            continue;
        }
        if (ready && !Resume(e)) e.finished = true;
    }
    // Physics passes leave finished entries in place; the frame pass clears them after its loop,
    // when no index is in use.
    if (!physics) {
        coroutines_.erase(
            std::remove_if(coroutines_.begin(), coroutines_.end(),
                           [](const std::unique_ptr<CoEntry>& x) { return x->finished && !x->running; }),
            coroutines_.end());
    }
}

void Engine::StopCoroutine(CoHandle h) {
    if (!h) return;
    for (auto& e : coroutines_) {
        if (e->id == h.id) {
            // Only flags the entry, since the call may come from inside that very sequence; Resume
            // sees the flag when control returns.
            e->finished = true;
            return;
        }
    }
}

void Engine::StopAllCoroutines(Behaviour* owner) {
    for (auto& e : coroutines_)
        if (e->hasOwner && e->ownerRaw == owner) e->finished = true;
}

std::size_t Engine::coroutineCount() const {
    std::size_t n = 0;
    for (auto& e : coroutines_)
        if (!e->finished) ++n;
    return n;
}

}  // namespace engine
