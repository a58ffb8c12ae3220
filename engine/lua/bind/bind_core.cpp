/*
 * Publishes the engine's base classes to Lua: objects, components, behaviours, transforms and
 * scene objects, with the queries, copying and destruction that scripts call on them.
 * RegisterEngineCore runs the registrations through the builder of bind.h, base classes before
 * derived ones. Script calls then reach member functions or the helpers here, which look up class
 * names in the global registry and throw when a request cannot be carried out. Copying is
 * extensible: AddInstantiator fills a table by type, and Instantiate reads it at call time.
 */
#include "engine/lua/bind/bind_core.h"

#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/lua/bind.h"
#include "engine/lua/bind/bind_time.h"
#include "engine/lua/values.h"

namespace engine::lua {
namespace {

// The registered component class named `type` (by published path or class name), or null.
const reflect::TypeInfo* ComponentClass(const std::string& type) {
    // The name may belong to a class that is no component, so the result is narrowed to components
    // with a cast, which the searches below call without testing it. Null becomes nil or an empty
    // list in the queries.
    const reflect::TypeInfo* t = reflect::Registry::Global().FindByName(type);
    return t && t->isComponent && t->cast ? t : nullptr;
}

// Takes the first component, in the order of components(), for which t->cast gives a non-null
// result. t must be as ComponentClass returns it: non-null and with a cast. The returned pointer
// is borrowed.
Component* ComponentOf(const GameObject& go, const reflect::TypeInfo* t) {
    for (const auto& c : go.components())
        if (t->cast(c.get())) return c.get();
    return nullptr;
}

void ComponentsOf(const GameObject& go, const reflect::TypeInfo* t, std::vector<Component*>& out) {
    for (const auto& c : go.components())
        if (t->cast(c.get())) out.push_back(c.get());
}

// Depth first, the object itself before its children, as the hierarchy orders them.
Component* ComponentInChildren(const GameObject& go, const reflect::TypeInfo* t, bool includeInactive) {
    // Tested at each level, the starting object included, and it ends the branch, since nothing
    // below an inactive object is active in the hierarchy. With Panel active, Box under it
    // inactive and Label under Box, a search from Panel stops at Box and never reaches Label.
    if (!includeInactive && !go.activeInHierarchy()) return nullptr;
    if (Component* c = ComponentOf(go, t)) return c;
    for (const auto& child : go.transform()->children())
        if (Component* c = ComponentInChildren(*child, t, includeInactive)) return c;
    return nullptr;
}

// Keeps the order and pruning of ComponentInChildren but does not stop at a match. The recursion
// appends to the one vector, so out is never cleared on the way.
void ComponentsInChildren(const GameObject& go, const reflect::TypeInfo* t, bool includeInactive,
                          std::vector<Component*>& out) {
    if (!includeInactive && !go.activeInHierarchy()) return;
    ComponentsOf(go, t, out);
    for (const auto& child : go.transform()->children())
        ComponentsInChildren(*child, t, includeInactive, out);
}

Component* AddComponentByName(GameObject& go, const std::string& type) {
    const reflect::TypeInfo* t = reflect::Registry::Global().FindByName(type);
    // Unlike in the queries, a bad name is an error here. The three tests give each cause its own
    // message, and the null test must come first because the others read t.
    if (!t) throw std::invalid_argument("AddComponent: no class is named \"" + type + "\"");
    if (!t->isComponent) throw std::invalid_argument("AddComponent: " + t->name + " is not a component");
    if (!t->make) throw std::invalid_argument("AddComponent: " + t->name + " cannot be made on its own");
    std::unique_ptr<Object> made = t->make();
    // make returns the object as its base class, so ownership is moved by hand into a Component
    // pointer. The static_cast relies on the isComponent test above. AddComponent then takes
    // ownership, and the caller gets a borrowed pointer.
    std::unique_ptr<Component> c(static_cast<Component*>(made.release()));
    return go.AddComponent(std::move(c));
}

// Scene objects and components answer the same queries about the object they are or belong to.
GameObject* OwnerOf(GameObject& go) {
    return &go;
}
// Throws instead of returning null, because the queries dereference the result at once. With the
// overload above, one query body serves both GameObject and Component.
GameObject* OwnerOf(Component& c) {
    if (!c.gameObject()) throw std::logic_error("the component belongs to no object");
    return c.gameObject();
}

template <class T>
void ComponentQueries(ClassBuilder<T>& b) {
    b.Method("GetComponent",
             [](T& self, const std::string& type) -> Component* {
                 const reflect::TypeInfo* t = ComponentClass(type);
                 // OwnerOf runs only once the class is found, so a component without an object
                 // gives nil for an unknown name and throws for a known one.
                 return t ? ComponentOf(*OwnerOf(self), t) : nullptr;
             })
        .Params({"type"})
        .Doc(
            "The first component of the class named type (\"engine.Button\" or \"Button\"), or nil; nil too "
            "for a name that is no component class.")
        .Method("GetComponents",
                [](T& self, const std::string& type) {
                    std::vector<Component*> out;
                    if (const reflect::TypeInfo* t = ComponentClass(type))
                        ComponentsOf(*OwnerOf(self), t, out);
                    return out;
                })
        .Params({"type"})
        .Doc("Every component of the class named type, in the order they were added.")
        .Method(
            "GetComponentInChildren",
            [](T& self, const std::string& type, bool includeInactive) -> Component* {
                // When the script passes only type, ArgValue fills in includeInactive: parameter
                // index 1 is not below the one argument given, so with two parameters and one
                // default it takes default 1 + 1 - 2 = 0, which is false.
                const reflect::TypeInfo* t = ComponentClass(type);
                return t ? ComponentInChildren(*OwnerOf(self), t, includeInactive) : nullptr;
            },
            reflect::Defaults(false))
        .Params({"type", "includeInactive"})
        .Doc(
            "The first component of that class on the object or below it, depth first; inactive objects are "
            "skipped unless includeInactive.")
        .Method(
            "GetComponentsInChildren",
            [](T& self, const std::string& type, bool includeInactive) {
                std::vector<Component*> out;
                if (const reflect::TypeInfo* t = ComponentClass(type))
                    ComponentsInChildren(*OwnerOf(self), t, includeInactive, out);
                return out;
            },
            reflect::Defaults(false))
        .Params({"type", "includeInactive"})
        .Doc("Every component of that class on the object and below it, depth first.")
        .Method("GetComponentInParent",
                [](T& self, const std::string& type) -> Component* {
                    const reflect::TypeInfo* t = ComponentClass(type);
                    if (!t) return nullptr;
                    // Starts at the object's own transform, so a match there wins over one on an
                    // ancestor, and ends when parent() is null. Active flags play no part, unlike
                    // in the searches downwards.
                    for (Transform* p = OwnerOf(self)->transform(); p; p = p->parent())
                        if (Component* c = ComponentOf(*p->gameObject(), t)) return c;
                    return nullptr;
                })
        .Params({"type"})
        .Doc("The first component of that class on the object or the nearest of its ancestors.")
        .Method("CompareTag", [](T& self, const std::string& tag) { return OwnerOf(self)->tag == tag; })
        .Params({"tag"})
        .Doc("Whether the object's tag is tag.");
}

Engine& CurrentEngine() {
    Engine* e = Engine::Current();
    // Makes a missing engine an exception, which the entry points in bind.h catch and report to
    // the script.
    if (!e) throw std::logic_error("no engine is running");
    return *e;
}

// The parameters are taken by value because the coroutine outlives the call that starts it, and
// its frame keeps the copies. A raw pointer could dangle if the object were destroyed during the
// wait, hence the Ref.
Co DestroyAfter(Ref<Object> target, float seconds) {
    co_await WaitSeconds(seconds);
    // Both are asked again after the wait: the target may be gone or the engine may have stopped,
    // and then nothing is left to do. CurrentEngine would throw for the latter.
    if (Object* o = target.Get(); o && Engine::Current()) Engine::Current()->Destroy(o);
}

void DestroyObject(Object* o, float delay) {
    // Comes before the engine is asked for, so destroying nil does nothing even when no engine is
    // running.
    if (!o) return;
    Engine& e = CurrentEngine();
    // Destroy(obj) arrives with the default 0 and goes straight to the engine, as a negative delay
    // does; Destroy(obj, 2) starts a coroutine that does so two seconds later.
    if (delay > 0)
        e.StartCoroutine(nullptr, DestroyAfter(Ref<Object>(o), delay));
    else
        e.Destroy(o);
}

// A local static is constructed on first use, so AddInstantiator finds a ready table even when
// called from another file's static initialisers.
std::unordered_map<std::type_index, Instantiator>& Instantiators() {
    static std::unordered_map<std::type_index, Instantiator>
        table;  // filled by registrations, like the registry
    return table;
}

GameObject* Instantiate(Object* original, const Placement& where) {
    if (!original) throw std::invalid_argument("Instantiate: the original is nil");
    // typeid of the dereferenced pointer gives the object's dynamic class, and the match is exact:
    // a class derived from one with a copier needs its own entry. On a null pointer typeid would
    // throw std::bad_typeid, hence the test above.
    auto it = Instantiators().find(typeid(*original));
    if (it == Instantiators().end()) {
        const reflect::TypeInfo* t = reflect::Registry::Global().Find(typeid(*original));
        throw std::invalid_argument("Instantiate copies prefabs; a " +
                                    (t ? t->name : std::string("host object")) + " cannot be copied");
    }
    return it->second(*original, where);
}

void RegisterObject() {
    Class<Object>("engine.Object")
        .Doc("Everything a script or a scene can hold: scene objects, components and assets.")
        .Property("name", &Object::Name, &Object::SetName)
        .Doc("The object's name; a scene object's is what GameObject.Find and Transform.Find look for.")
        .Method("GetInstanceID", [](Object& o) { return static_cast<std::int64_t>(o.InstanceId()); })
        .Doc("A number unique to the object for the whole run.")
        .Static("Destroy", &DestroyObject, reflect::Defaults(0.0f))
        .Params({"obj", "delay"})
        .Doc(
            "Removes the object (a scene object with its children, or a component) at the end of the frame, "
            "or once delay seconds of game time have passed. Destroying a Transform destroys its object.")
        .Static("DontDestroyOnLoad",
                [](GameObject* go) {
                    if (go) CurrentEngine().DontDestroyOnLoad(go);
                })
        .Params({"go"})
        .Doc("Keeps the object (its root, with everything under it) when another scene is loaded.")
        .Static(
            "Instantiate",
            [](Object* original, Transform* parent) {
                // The argument count alone separates the two overloads: this one takes one or two,
                // the next three or four, as parent is optional in both. Instantiate(p, t) lands
                // here, Instantiate(p, pos, rot) there.
                return Instantiate(original, Placement{parent, {}, {}});
            },
            reflect::Defaults(static_cast<Transform*>(nullptr)))
        .Params({"original", "parent"})
        .Doc(
            "A new copy of a loaded prefab, under parent (nil: at the root of the active scene); a host "
            "error "
            "for anything that is not a prefab.")
        .Static(
            "Instantiate",
            [](Object* original, Vector3 position, Quaternion rotation, Transform* parent) {
                return Instantiate(original, Placement{parent, position, rotation});
            },
            reflect::Defaults(static_cast<Transform*>(nullptr)))
        .Params({"original", "position", "rotation", "parent"})
        .Doc("The same, placed at a world position and rotation.");
}

void RegisterComponents() {
    // Kept in a variable because ComponentQueries takes the builder by non-const reference, which
    // a temporary cannot bind to. tag has only a getter here; the writable one is GameObject's
    // field.
    auto component = Class<Component, Object>("engine.Component");
    component.Doc("A part of a scene object.")
        .Property("gameObject", &Component::gameObject)
        .Doc("The object the component is attached to.")
        .Property("transform", &Component::transform)
        .Doc("The Transform of that object.")
        .Property("tag", [](Component& c) { return OwnerOf(c)->tag; })
        .Doc("The tag of that object.");
    ComponentQueries(component);

    Class<Behaviour, Component>("engine.Behaviour")
        .Doc("A component that receives the engine's moments while enabled.")
        .Property("enabled", &Behaviour::enabled, &Behaviour::SetEnabled)
        .Doc("A disabled behaviour gets no Update or other per-frame moment.")
        .Property("isActiveAndEnabled", &Behaviour::isActiveAndEnabled)
        .Doc("Enabled, and its object active in the hierarchy.");
}

// A pointer to a member function carries no C++ default arguments, so SetParent and LookAt state
// the script's defaults here, and a change in the class does not reach them. The parent property
// sets through a lambda because a setter receives one value, while SetParent has a second
// parameter.
void RegisterTransform() {
    Class<Transform, Component>("engine.Transform")
        .Doc(
            "Position, rotation and scale of a scene object, and its place in the hierarchy. Angles are in "
            "degrees; x points right, y up and z forward.")
        .Property("position", &Transform::position, &Transform::SetPosition)
        .Doc("In world space.")
        .Property("localPosition", &Transform::localPosition, &Transform::SetLocalPosition)
        .Doc("Relative to the parent.")
        .Property("rotation", &Transform::rotation, &Transform::SetRotation)
        .Doc("In world space.")
        .Property("localRotation", &Transform::localRotation, &Transform::SetLocalRotation)
        .Doc("Relative to the parent.")
        .Property("eulerAngles", &Transform::eulerAngles, &Transform::SetEulerAngles)
        .Doc("The world rotation as angles in degrees, each in 0..360.")
        .Property("localEulerAngles", &Transform::localEulerAngles, &Transform::SetLocalEulerAngles)
        .Doc("The local rotation as angles in degrees, each in 0..360.")
        .Property("localScale", &Transform::localScale, &Transform::SetLocalScale)
        .Doc("Relative to the parent.")
        .Property("lossyScale", &Transform::lossyScale)
        .Doc("The scale in world space, approximately when a parent is rotated and scaled.")
        .Property("forward", &Transform::forward)
        .Doc("The object's z axis in world space, unit length.")
        .Property("up", &Transform::up)
        .Doc("The object's y axis in world space, unit length.")
        .Property("right", &Transform::right)
        .Doc("The object's x axis in world space, unit length.")
        .Property("parent", &Transform::parent, [](Transform& t, Transform* p) { t.SetParent(p); })
        .Doc(
            "nil at the scene's root. Assigning keeps the world position; a host error when the new parent "
            "is "
            "the object itself or below it.")
        .Property("root", &Transform::root)
        .Doc("The topmost transform above this one (itself at the root).")
        .Property("childCount", &Transform::childCount)
        .Doc("The number of direct children.")
        .Method("GetChild", &Transform::GetChild)
        .Params({"index"})
        .Doc("The child at index, counted from 0; a host error when there is none.")
        .Method("Find", [](Transform& t, std::string_view name) { return t.Find(name); })
        .Params({"name"})
        .Doc("The child of that name, or a descendant by a path such as \"Panel/Button\"; nil when none.")
        .Method("SetParent", &Transform::SetParent, reflect::Defaults(true))
        .Params({"parent", "worldPositionStays"})
        .Doc(
            "Moves the object under parent (nil: to the scene's root), keeping its world position, rotation "
            "and scale unless worldPositionStays is false.")
        .Method("IsChildOf", &Transform::IsChildOf)
        .Params({"parent"})
        .Doc("Whether this transform is parent or somewhere below it.")
        .Method("GetSiblingIndex", &Transform::GetSiblingIndex)
        .Doc("The place among the parent's children, from 0.")
        .Method("SetSiblingIndex", &Transform::SetSiblingIndex)
        .Params({"index"})
        .Doc("Moves it to that place among its siblings (clamped to the first and last).")
        .Method("SetAsFirstSibling", &Transform::SetAsFirstSibling)
        .Doc("Moves it before its siblings: drawn first in a user interface.")
        .Method("SetAsLastSibling", &Transform::SetAsLastSibling)
        .Doc("Moves it after its siblings: drawn last, on top, in a user interface.")
        .Method("Translate", &Transform::Translate)
        .Params({"offset"})
        .Doc("Moves the local position by offset.")
        .Method("Rotate", &Transform::Rotate)
        .Params({"eulerDegrees"})
        .Doc("Rotates in local space by angles in degrees.")
        .Method("LookAt", &Transform::LookAt, reflect::Defaults(Vector3(0, 1, 0)))
        .Params({"worldTarget", "worldUp"})
        .Doc(
            "Turns the object so that its forward axis points at worldTarget and its up axis towards "
            "worldUp.")
        .Method(
            "LookAt",
            [](Transform& t, Transform* target, Vector3 up) {
                // Both LookAt overloads accept one or two arguments, so the type of the first
                // decides between them. The target is dereferenced next, so null has to be refused
                // here.
                if (!target) throw std::invalid_argument("LookAt: the target is nil");
                t.LookAt(target->position(), up);
            },
            reflect::Defaults(Vector3(0, 1, 0)))
        .Params({"target", "worldUp"})
        .Doc("The same, at another transform's position.")
        .Method("TransformPoint", &Transform::TransformPoint)
        .Params({"point"})
        .Doc("A point of the object's local space in world space.")
        .Method("InverseTransformPoint", &Transform::InverseTransformPoint)
        .Params({"point"})
        .Doc("A world point in the object's local space.")
        .Method("TransformDirection", &Transform::TransformDirection)
        .Params({"direction"})
        .Doc("A local direction in world space, rotated only (its length is kept).")
        .Method("InverseTransformDirection",
                [](Transform& t, Vector3 d) { return glm::inverse(t.rotation()) * d; })
        .Params({"direction"})
        .Doc("A world direction in local space, rotated only.");
}

// GameObject() in a script gets the default name: with no argument given, ArgValue takes default 0
// + 1 - 1 = 0. AddComponent is bound to a free function, whose first parameter, GameObject&,
// receives the script's object, leaving type as the only script argument.
void RegisterGameObject() {
    auto go = Class<GameObject, Object>("engine.GameObject");
    go.Doc("A node of a scene: a name, a layer, an active flag, a Transform and components.")
        .Constructor([](std::string name) { return GameObject::Create(std::move(name)); },
                     reflect::Defaults(std::string("GameObject")))
        .Params({"name"})
        .Doc("A new object at the root of the active scene.")
        .Static("Find", [](std::string_view name) { return GameObject::Find(name); })
        .Params({"name"})
        .Doc("The first active object of that name in the loaded scenes, or nil.")
        .Property("transform", &GameObject::transform)
        .Doc("Its Transform; every object has exactly one.")
        .Property("layer", &GameObject::layer, &GameObject::SetLayer)
        .Doc("0 to 31 (a host error outside); cameras and ray casts select objects by layer.")
        .Field("tag", &GameObject::tag)
        .Doc("A free text; \"MainCamera\" marks the camera that Camera.main finds.")
        .Property("activeSelf", &GameObject::activeSelf)
        .Doc("Its own active flag.")
        .Property("activeInHierarchy", &GameObject::activeInHierarchy)
        .Doc("Active, and every ancestor active too: whether it takes part in the scene.")
        .Method("SetActive", &GameObject::SetActive)
        .Params({"value"})
        .Doc("Switches its own active flag; its children follow it in the hierarchy.")
        .Method("AddComponent", &AddComponentByName)
        .Params({"type"})
        .Doc(
            "Attaches a new component of the class named type and returns it (Awake runs within the call); a "
            "host error for a name that is no component class, or for a Transform.");
    // GameObject is registered under Object, not under Component, so it needs its own set of the
    // queries.
    ComponentQueries(go);
}

}  // namespace

// type must be the exact class of the originals, since Instantiate looks up their dynamic type.
// Adding a type again replaces its earlier copier.
void AddInstantiator(std::type_index type, Instantiator copy) {
    Instantiators()[type] = std::move(copy);
}

void RegisterEngineCore() {
    DescribeValueTypes(reflect::Registry::Global());
    // The registry is process-wide, so a repeated call must not register the classes again.
    // Object, the first one registered below, stands for the whole set. DescribeValueTypes comes
    // before this test and so runs on each call.
    if (reflect::Registry::Global().Has<Object>()) return;
    // A base must be registered before a class that names it: Object precedes Component and
    // GameObject, and Component precedes Behaviour and Transform. A new class has to keep to this
    // order.
    RegisterObject();
    RegisterComponents();
    RegisterTransform();
    RegisterGameObject();
    RegisterEngineTime();
}

}  // namespace engine::lua
