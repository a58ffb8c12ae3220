// The component types of the engine's type registry, seen by the scene and prefab loader: the same
// registration that publishes a type's fields to scripts makes them settable from files. Fields whose values
// the registry cannot represent generically (assets, lists) come from a ComponentRegistry layered beside it.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/catalog/component_types.h"

namespace engine::reflect {
class Registry;
}

namespace engine::catalog {

class ReflectComponentTypes : public ComponentTypes {
public:
    explicit ReflectComponentTypes(const reflect::Registry& registry);
    ~ReflectComponentTypes() override;
    // Component types with a default constructor only (the loader must be able to make one).
    const ComponentType* Find(std::string_view name) const override;

private:
    struct Type;
    const reflect::Registry& registry_;
    mutable std::mutex mu_;
    mutable std::map<std::string, std::unique_ptr<Type>, std::less<>> cache_;
};

// The first of several that knows a type; a type both know is taken from the first.
class LayeredComponentTypes : public ComponentTypes {
public:
    explicit LayeredComponentTypes(std::vector<const ComponentTypes*> layers) : layers_(std::move(layers)) {}
    const ComponentType* Find(std::string_view name) const override {
        for (auto* l : layers_)
            if (auto* t = l->Find(name)) return t;
        return nullptr;
    }

private:
    std::vector<const ComponentTypes*> layers_;
};

// What the catalog reads files with unless told otherwise: the built-in registrations (render components
// and their asset fields) first, then every component type of the global type registry.
const ComponentTypes& DefaultComponentTypes();

}  // namespace engine::catalog
