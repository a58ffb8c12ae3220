#include "engine/lua/bind/bind_core.h"

#include <string>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/lua/bind.h"
#include "engine/lua/values.h"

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
    DescribeValueTypes(reflect::Registry::Global());
    if (reflect::Registry::Global().Has<Object>()) return;

    Class<Object>("engine.Object")
        .Doc("Everything a script or a scene can hold: scene objects, components and assets.")
        .Property("name", &Object::Name, &Object::SetName)
        .Method("GetInstanceID", [](Object& o) { return static_cast<std::int64_t>(o.InstanceId()); })
        .Doc("A number unique to the object for the whole run.")
        .Static("Destroy",
                [](Object* o) {
                    if (o && Engine::Current()) Engine::Current()->Destroy(o);
                })
        .Params({"obj"})
        .Doc("Removes the object at the end of the frame.")
        .Static("DontDestroyOnLoad",
                [](GameObject* go) {
                    if (go && Engine::Current()) Engine::Current()->DontDestroyOnLoad(go);
                })
        .Params({"go"})
        .Doc("Keeps the object when another scene is loaded.");

    Class<Component, Object>("engine.Component")
        .Doc("A part of a scene object.")
        .Property("gameObject", &Component::gameObject)
        .Property("transform", &Component::transform)
        .Method("GetComponent",
                [](Component& c, const std::string& type) {
                    return c.gameObject() ? ComponentByName(*c.gameObject(), type) : nullptr;
                })
        .Params({"type"})
        .Doc("The first component of the object that is of the class named type, or nil.");

    Class<Behaviour, Component>("engine.Behaviour")
        .Doc("A component that receives the engine's moments while enabled.")
        .Property("enabled", &Behaviour::enabled, &Behaviour::SetEnabled)
        .Property("isActiveAndEnabled", &Behaviour::isActiveAndEnabled);

    Class<Transform, Component>("engine.Transform")
        .Doc("Position, rotation and scale of a scene object, and its place in the hierarchy.")
        .Property("position", &Transform::position, &Transform::SetPosition)
        .Doc("In world space.")
        .Property("localPosition", &Transform::localPosition, &Transform::SetLocalPosition)
        .Doc("Relative to the parent.")
        .Property("rotation", &Transform::rotation, &Transform::SetRotation)
        .Property("localRotation", &Transform::localRotation, &Transform::SetLocalRotation)
        .Property("eulerAngles", &Transform::eulerAngles, &Transform::SetEulerAngles)
        .Doc("The world rotation as angles in degrees.")
        .Property("localEulerAngles", &Transform::localEulerAngles, &Transform::SetLocalEulerAngles)
        .Property("localScale", &Transform::localScale, &Transform::SetLocalScale)
        .Property("lossyScale", &Transform::lossyScale)
        .Doc("The scale in world space, approximately when a parent is rotated and scaled.")
        .Property("forward", &Transform::forward)
        .Property("up", &Transform::up)
        .Property("right", &Transform::right)
        .Property("parent", &Transform::parent, [](Transform& t, Transform* p) { t.SetParent(p); })
        .Property("childCount", &Transform::childCount)
        .Method("GetChild", &Transform::GetChild)
        .Params({"index"})
        .Doc("The child at index, counted from 0.")
        .Method("Find", [](Transform& t, std::string_view name) { return t.Find(name); })
        .Params({"name"})
        .Doc("The child of that name, or a descendant by a path such as \"Panel/Button\"; nil when none.")
        .Method("SetParent", &Transform::SetParent, reflect::Defaults(true))
        .Params({"parent", "worldPositionStays"})
        .Doc("Moves the object under parent (nil: to the scene's root).")
        .Method("Translate", &Transform::Translate)
        .Params({"offset"})
        .Method("Rotate", &Transform::Rotate)
        .Params({"eulerDegrees"})
        .Doc("Rotates in local space.")
        .Method("LookAt", &Transform::LookAt, reflect::Defaults(Vector3(0, 1, 0)))
        .Params({"worldTarget", "worldUp"})
        .Method("TransformPoint", &Transform::TransformPoint)
        .Params({"point"})
        .Method("InverseTransformPoint", &Transform::InverseTransformPoint)
        .Params({"point"})
        .Method("TransformDirection", &Transform::TransformDirection)
        .Params({"direction"})
        .Method("SetAsFirstSibling", &Transform::SetAsFirstSibling)
        .Method("SetAsLastSibling", &Transform::SetAsLastSibling);

    Class<GameObject, Object>("engine.GameObject")
        .Doc("A node of a scene: a name, a layer, an active flag, a Transform and components.")
        .Constructor([](std::string name) { return GameObject::Create(std::move(name)); },
                     reflect::Defaults(std::string("GameObject")))
        .Params({"name"})
        .Doc("A new object in the active scene.")
        .Static("Find", [](std::string_view name) { return GameObject::Find(name); })
        .Params({"name"})
        .Doc("An active object of that name, or nil.")
        .Property("transform", &GameObject::transform)
        .Property("layer", &GameObject::layer, &GameObject::SetLayer)
        .Doc("0 to 31.")
        .Property("activeSelf", &GameObject::activeSelf)
        .Property("activeInHierarchy", &GameObject::activeInHierarchy)
        .Field("tag", &GameObject::tag)
        .Method("SetActive", &GameObject::SetActive)
        .Params({"value"})
        .Method("GetComponent", [](GameObject& go, const std::string& type) { return ComponentByName(go, type); })
        .Params({"type"})
        .Doc("The first component that is of the class named type, or nil.");
}

}  // namespace engine::lua
