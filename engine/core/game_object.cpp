/*
 * Creates objects, attaches components to them and works out which are active, handing the
 * resulting lifecycle calls to the current Engine. Attach and SetEnabled deal with one behaviour
 * at a time, while SetActive goes through RefreshActive and CollectActiveChanges over a subtree.
 * An object is active in the hierarchy when its own flag and its parent's state are both on; that
 * result is stored, so changes must pass through these methods to keep it right.
 */
#include "engine/core/game_object.h"

#include <stdexcept>

#include "engine/core/engine.h"
#include "engine/core/scene.h"

namespace engine {

Transform* Component::transform() const {
    return gameObject_ ? gameObject_->transform() : nullptr;
}

GameObject::GameObject(std::string name) : Object(std::move(name)) {}

GameObject::~GameObject() {
    // Components go before the Transform so that none of them sees a half-dismantled hierarchy; the
    // Transform (first in the list) takes the children with it.
    while (components_.size() > 1) components_.pop_back();
    components_.clear();
}

GameObject* GameObject::Create(std::string name, Scene* scene) {
    Engine* e = Engine::Current();
    if (!scene) {
        if (!e) throw std::logic_error("GameObject::Create needs an engine or a scene");
        scene = e->activeScene();
        if (!scene) scene = e->CreateScene("Untitled");
    }
    // The constructor is private, so std::make_unique could not reach it.
    std::unique_ptr<GameObject> go(new GameObject(std::move(name)));
    GameObject* raw = go.get();
    raw->scene_ = scene;
    auto t = std::make_unique<Transform>();
    raw->transform_ = t.get();
    t->gameObject_ = raw;
    // The Transform goes in directly, since Attach refuses one, and so takes the first place that
    // the destructor relies on.
    raw->components_.push_back(std::move(t));
    scene->roots_.push_back(std::move(go));
    return raw;
}

namespace {
// Looks through a whole level before going deeper. If A has children B and X, and B has a child X,
// a search for X from A returns A's own child. An inactive object is skipped with its subtree, as
// nothing below it can be active.
GameObject* FindIn(const std::vector<std::unique_ptr<GameObject>>& list, std::string_view name) {
    for (auto& go : list)
        if (go->activeInHierarchy() && go->Name() == name) return go.get();
    for (auto& go : list) {
        if (!go->activeInHierarchy()) continue;
        if (GameObject* f = FindIn(go->transform()->children(), name)) return f;
    }
    return nullptr;
}
}  // namespace

GameObject* GameObject::Find(std::string_view name) {
    Engine* e = Engine::Current();
    if (!e) return nullptr;
    for (Scene* s : e->loadedScenes())
        if (GameObject* f = FindIn(s->roots(), name)) return f;
    return nullptr;
}

void GameObject::SetLayer(int layer) {
    if (layer < 0 || layer >= Layers::kCount) throw std::out_of_range("layer must be 0..31");
    layer_ = layer;
}

Component* GameObject::Attach(std::unique_ptr<Component> c) {
    if (!c) throw std::invalid_argument("AddComponent: no component");
    if (dynamic_cast<Transform*>(c.get())) throw std::invalid_argument("an object has exactly one Transform");
    Component* raw = c.get();
    raw->gameObject_ = this;
    components_.push_back(std::move(c));
    // Owner and list are set by now, so OnAttached can already reach the object and find the
    // component through GetComponent.
    raw->OnAttached();
    if (auto* b = dynamic_cast<Behaviour*>(raw)) {
        Engine* e = Engine::Current();
        if (!e) throw std::logic_error("a Behaviour needs an engine");
        e->RegisterBehaviour(b);
        // On an inactive or destroy-marked object the behaviour is only registered here.
        if (activeInHierarchy_ && !IsMarkedForDestroy()) {
            e->RunAwake(b);
            e->RunEnable(b);
        }
    }
    return raw;
}

void GameObject::RemoveComponent(Component* c) {
    for (auto it = components_.begin(); it != components_.end(); ++it) {
        if (it->get() == c) {
            components_.erase(it);
            return;
        }
    }
}

void GameObject::SetActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    Transform* p = transform_->parent();
    // A root has no parent to switch it off, so it counts as having an active one.
    RefreshActive(p ? p->gameObject()->activeInHierarchy() : true);
}

void GameObject::RefreshActive(bool parentActive) {
    // The whole subtree takes its new state before any component hears of it, so that an Awake or
    // OnEnable of a parent already sees its children as active (a measurement over the children's
    // renderers, say).
    std::vector<std::pair<GameObject*, bool>> changed;
    CollectActiveChanges(parentActive, changed);
    Engine* e = Engine::Current();
    if (!e) return;
    // The callbacks below may destroy objects later in the list, so each is reached through its
    // Ref; the raw pointers in changed are not used once the Refs are made.
    std::vector<Ref<GameObject>> alive;
    alive.reserve(changed.size());
    for (auto& c : changed) alive.emplace_back(c.first);
    for (std::size_t i = 0; i < changed.size(); ++i) {
        GameObject* go = alive[i].Get();
        // Gone, or switched again by an earlier callback (which told the engine itself).
        if (!go || go->activeInHierarchy_ != changed[i].second) continue;
        if (changed[i].second)
            e->OnObjectActivated(go);
        else
            e->OnObjectDeactivated(go);
    }
}

void GameObject::CollectActiveChanges(bool parentActive, std::vector<std::pair<GameObject*, bool>>& changed) {
    const bool now = parentActive && activeSelf_;
    // Descendants depend only on this state and their own flags, so an unchanged state ends the
    // walk here. When a parent goes off, a child already off by its own flag computes false again
    // and is not reported.
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    changed.emplace_back(this, now);
    for (auto& child : transform_->children()) child->CollectActiveChanges(now, changed);
}

void GameObject::SetSceneRecursive(Scene* s) {
    scene_ = s;
    for (auto& child : transform_->children()) child->SetSceneRecursive(s);
}

Scene::~Scene() = default;

std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> out;
    out.reserve(roots_.size());
    for (auto& r : roots_) out.push_back(r.get());
    return out;
}

Behaviour::~Behaviour() = default;

void Behaviour::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    Engine* e = Engine::Current();
    if (!e || !gameObject()) return;
    // Runs even while the object is inactive; the enable and disable calls after it need an active
    // object.
    e->RefreshDispatch(this);
    if (!gameObject()->activeInHierarchy()) return;
    if (on)
        e->RunEnable(this);
    else
        e->RunDisable(this);
}

bool Behaviour::isActiveAndEnabled() const {
    return enabled_ && gameObject() && gameObject()->activeInHierarchy();
}

CoHandle Behaviour::StartCoroutine(Co co) {
    return Engine::Current()->StartCoroutine(this, std::move(co));
}
void Behaviour::StopCoroutine(CoHandle h) {
    Engine::Current()->StopCoroutine(h);
}
void Behaviour::StopAllCoroutines() {
    if (Engine* e = Engine::Current()) e->StopAllCoroutines(this);
}

}  // namespace engine
