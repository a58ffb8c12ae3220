/*
 * Finds a component by its registered class name or makes one through the class's factory, and
 * forwards delayed callbacks to the object's WaitExtend. The callback methods use the header's
 * template lookup, which keeps the same rule as the lookup by name: a live component wins, and a
 * dying one is returned only when the object itself is being destroyed.
 */
#include "shell/ui/game_object_extend.h"

#include <stdexcept>
#include <utility>

#include "engine/reflect/registry.h"
#include "shell/ui/wait_extend.h"

engine::Component* GameObjectExtend::GetOrAddCompont(engine::GameObject* go, const std::string& type) {
    RequireObject(go, "GetOrAddCompont");
    const engine::reflect::TypeInfo* t = engine::reflect::Registry::Global().FindByName(type);
    if (!t || !t->isComponent)
        throw std::invalid_argument("GameObjectExtend.GetOrAddCompont: \"" + type +
                                    "\" is no component class");
    engine::Component* dying = nullptr;
    for (const auto& c : go->components()) {
        if (!t->cast(c.get())) continue;
        if (!c->IsMarkedForDestroy()) return c.get();
        dying = c.get();
    }
    // Tested before the factory, so an object being destroyed gives its dying component or null
    // even for a class that cannot be made.
    if (go->IsMarkedForDestroy()) return dying;
    if (!t->make)
        throw std::invalid_argument("GameObjectExtend.GetOrAddCompont: " + t->path + " cannot be added");
    std::unique_ptr<engine::Object> made = t->make();
    auto* component = dynamic_cast<engine::Component*>(made.get());
    if (!component) throw std::logic_error(t->path + " is registered as a component but makes another kind");
    // Ownership is given up only after the cast has succeeded; on the throw above, `made` still
    // frees the object.
    made.release();
    return go->AddComponent(std::unique_ptr<engine::Component>(component));
}

engine::CoHandle GameObjectExtend::WaitForSeconds(engine::GameObject* go, float seconds,
                                                  std::function<void()> action) {
    WaitExtend* wait = GetOrAddCompont<WaitExtend>(go);
    // The lookup gives null when the object is being destroyed and has no WaitExtend.
    return wait ? wait->WaitForSeconds(seconds, std::move(action)) : engine::CoHandle{};
}

void GameObjectExtend::StopCoroutine(engine::GameObject* go, engine::CoHandle ie) {
    if (WaitExtend* wait = GetOrAddCompont<WaitExtend>(go)) wait->StopCoroutine(ie);
}

void GameObjectExtend::StopAllCoroutines(engine::GameObject* go) {
    if (WaitExtend* wait = GetOrAddCompont<WaitExtend>(go)) wait->StopAllCoroutines();
}
