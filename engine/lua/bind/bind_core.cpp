#include "engine/lua/bind/bind_core.h"

#include <string>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/lua/bind.h"

namespace engine::lua {
namespace {

// The first component of `go` that is of the registered class named `type`.
Component* ComponentByName(const GameObject& go, const std::string& type) {
    const reflect::TypeInfo* t = reflect::Registry::Global().FindByName(type);
    if (!t || !t->cast) return nullptr;
    for (const auto& c : go.components())
        if (t->cast(c.get())) return c.get();
    return nullptr;
}

}  // namespace

void RegisterEngineCore() {
    if (reflect::Registry::Global().Has<Object>()) return;

    Class<Object>("engine.Object")
        .Property("name", &Object::Name, &Object::SetName)
        .Method("GetInstanceID", [](Object& o) { return static_cast<std::int64_t>(o.InstanceId()); })
        .Static("Destroy",
                [](Object* o) {
                    if (o && Engine::Current()) Engine::Current()->Destroy(o);
                })
        .Static("DontDestroyOnLoad", [](GameObject* go) {
            if (go && Engine::Current()) Engine::Current()->DontDestroyOnLoad(go);
        });

    Class<Component, Object>("engine.Component")
        .Property("gameObject", &Component::gameObject)
        .Property("transform", &Component::transform)
        .Method("GetComponent", [](Component& c, const std::string& type) {
            return c.gameObject() ? ComponentByName(*c.gameObject(), type) : nullptr;
        });

    Class<Behaviour, Component>("engine.Behaviour")
        .Property("enabled", &Behaviour::enabled, &Behaviour::SetEnabled)
        .Property("isActiveAndEnabled", &Behaviour::isActiveAndEnabled);

    Class<Transform, Component>("engine.Transform")
        .Property("position", &Transform::position, &Transform::SetPosition)
        .Property("localPosition", &Transform::localPosition, &Transform::SetLocalPosition)
        .Property("rotation", &Transform::rotation, &Transform::SetRotation)
        .Property("localRotation", &Transform::localRotation, &Transform::SetLocalRotation)
        .Property("eulerAngles", &Transform::eulerAngles, &Transform::SetEulerAngles)
        .Property("localEulerAngles", &Transform::localEulerAngles, &Transform::SetLocalEulerAngles)
        .Property("localScale", &Transform::localScale, &Transform::SetLocalScale)
        .Property("lossyScale", &Transform::lossyScale)
        .Property("forward", &Transform::forward)
        .Property("up", &Transform::up)
        .Property("right", &Transform::right)
        .Property("parent", &Transform::parent, [](Transform& t, Transform* p) { t.SetParent(p); })
        .Property("childCount", &Transform::childCount)
        .Method("GetChild", &Transform::GetChild)
        .Method("Find", [](Transform& t, std::string_view name) { return t.Find(name); })
        .Method("SetParent", &Transform::SetParent, reflect::Defaults(true))
        .Method("Translate", &Transform::Translate)
        .Method("Rotate", &Transform::Rotate)
        .Method("LookAt", &Transform::LookAt, reflect::Defaults(Vector3(0, 1, 0)))
        .Method("TransformPoint", &Transform::TransformPoint)
        .Method("InverseTransformPoint", &Transform::InverseTransformPoint)
        .Method("TransformDirection", &Transform::TransformDirection)
        .Method("SetAsFirstSibling", &Transform::SetAsFirstSibling)
        .Method("SetAsLastSibling", &Transform::SetAsLastSibling);

    Class<GameObject, Object>("engine.GameObject")
        .Constructor([](std::string name) { return GameObject::Create(std::move(name)); },
                     reflect::Defaults(std::string("GameObject")))
        .Static("Find", [](std::string_view name) { return GameObject::Find(name); })
        .Property("transform", &GameObject::transform)
        .Property("layer", &GameObject::layer, &GameObject::SetLayer)
        .Property("activeSelf", &GameObject::activeSelf)
        .Property("activeInHierarchy", &GameObject::activeInHierarchy)
        .Field("tag", &GameObject::tag)
        .Method("SetActive", &GameObject::SetActive)
        .Method("GetComponent",
                [](GameObject& go, const std::string& type) { return ComponentByName(go, type); });
}

}  // namespace engine::lua
