// Scene: a set of root objects. The engine keeps the loaded scenes and one persistent scene that
// holds the objects kept across scene loads.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"

namespace engine {

enum class LoadSceneMode { Single, Additive };

class Scene {
public:
    explicit Scene(std::string name, int handle) : name_(std::move(name)), handle_(handle) {}
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    int handle() const { return handle_; }
    bool isLoaded() const { return loaded_; }

    GameObject* CreateGameObject(std::string name) { return GameObject::Create(std::move(name), this); }
    std::vector<GameObject*> GetRootGameObjects() const;
    const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }

private:
    friend class Engine;
    friend class GameObject;
    friend class Transform;
    std::string name_;
    int handle_;
    bool loaded_ = true;
    std::vector<std::unique_ptr<GameObject>> roots_;
};

}  // namespace engine
