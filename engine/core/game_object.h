// GameObject: a node of a scene, with a name, a layer (0..31), an active flag, a Transform and a
// list of components. It is owned by its scene (as a root) or by its parent's Transform.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/transform.h"

namespace engine {

class Scene;

class GameObject final : public Object {
public:
    // A new root object in `scene` (the active scene when null).
    static GameObject* Create(std::string name = "GameObject", Scene* scene = nullptr);
    // First active object with this name in any loaded scene, roots first, in hierarchy order.
    static GameObject* Find(std::string_view name);

    ~GameObject() override;

    Transform* transform() const { return transform_; }
    int layer() const { return layer_; }
    void SetLayer(int layer);
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool on);
    Scene* scene() const { return scene_; }
    std::string tag;

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    // Attaches a component made elsewhere (the scene loader makes components by type name).
    Component* AddComponent(std::unique_ptr<Component> c) { return Attach(std::move(c)); }

    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    template <class T>
    T* GetOrAddComponent() {
        if (auto* t = GetComponent<T>()) return t;
        return AddComponent<T>();
    }

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
    friend class Engine;
    friend class Scene;
    friend class Transform;
    explicit GameObject(std::string name);

    Component* Attach(std::unique_ptr<Component> c);
    void RefreshActive(bool parentActive);
    // Sets activeInHierarchy for this object and the part of its subtree whose state follows, noting each
    // object that changed (in tree order, with its new state).
    void CollectActiveChanges(bool parentActive, std::vector<std::pair<GameObject*, bool>>& changed);
    void SetSceneRecursive(Scene* s);
    // Removes the component from the list (the engine does it at the end of the frame).
    void RemoveComponent(Component* c);

    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    Scene* scene_ = nullptr;
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
};

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (auto& child : transform_->children())
        if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInHierarchy_) return out;
    for (auto* t : GetComponents<T>()) out.push_back(t);
    for (auto& child : transform_->children())
        for (auto* t : child->GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
    return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const Transform* t = transform_; t; t = t->parent())
        if (auto* c = t->gameObject()->GetComponent<T>()) return c;
    return nullptr;
}

}  // namespace engine
