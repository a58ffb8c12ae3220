/*
 * Turns reflected component classes into the ComponentType objects that the loader asks for by
 * name. Find builds a Type on the first request for a name, walking the class and its bases for
 * writable members, and caches it under a mutex. That Type then makes components through the
 * registry's factory and sets fields through setters that convert a FieldValue to a
 * reflect::Value. DefaultComponentTypes places the built-in types ahead of these.
 */
#include "engine/catalog/registry_components.h"

#include <optional>

#include "engine/catalog/component_registry.h"
#include "engine/reflect/registry.h"

namespace engine::catalog {

namespace {

// The case numbers are positions in the reflect::Value variant, so reordering its alternatives
// means changing them here too. Any other index gives nothing, and Find then leaves the member
// out.
std::optional<FieldKind> KindOf(const reflect::Value& v) {
    switch (v.index()) {
        case 1:
            return FieldKind::Bool;
        case 2:
            return FieldKind::Int;
        case 3:
            return FieldKind::Float;
        case 4:
            return FieldKind::String;
        case 5:
            return FieldKind::Vector2;
        case 6:
            return FieldKind::Vector3;
        case 7:
            return FieldKind::Vector4;
        case 8:
            return FieldKind::Quaternion;
        case 9:
            return FieldKind::ObjectRef;
        default:
            return std::nullopt;
    }
}

// Object pointers and nested lists are turned away at compile time; the setter made in Find
// reports the empty result as a FieldError.
std::optional<reflect::Value> ToReflect(const FieldValue& f) {
    return std::visit(
        [](const auto& x) -> std::optional<reflect::Value> {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<X, std::shared_ptr<Object>> || std::is_same_v<X, FieldList>)
                return std::nullopt;
            else
                return reflect::Value(x);
        },
        f.v);
}

}  // namespace

struct ReflectComponentTypes::Type : ComponentType {
    const reflect::TypeInfo* info = nullptr;
    std::string typeName;
    std::map<std::string, FieldInfo, std::less<>> fields;
    const std::string& name() const override { return typeName; }
    Component* Add(GameObject& go) const override {
        std::unique_ptr<Object> o = info->make();
        // The static cast relies on Find having refused every type that is not a component.
        std::unique_ptr<Component> c(static_cast<Component*>(o.release()));
        return go.AddComponent(std::move(c));
    }
    const FieldInfo* Field(std::string_view n) const override {
        auto it = fields.find(n);
        return it == fields.end() ? nullptr : &it->second;
    }
    bool Is(const Component& c) const override { return info->cast(const_cast<Component*>(&c)) != nullptr; }
};

ReflectComponentTypes::ReflectComponentTypes(const reflect::Registry& registry) : registry_(registry) {}
ReflectComponentTypes::~ReflectComponentTypes() = default;

const ComponentType* ReflectComponentTypes::Find(std::string_view name) const {
    std::lock_guard lock(mu_);
    // Entries are never erased, so a returned pointer stays valid as long as this object. Failed
    // lookups are not cached and ask the registry again.
    if (auto it = cache_.find(name); it != cache_.end()) return it->second.get();
    const reflect::TypeInfo* info = registry_.FindByName(name);
    if (!info || !info->isComponent || !info->make) return nullptr;
    auto t = std::make_unique<Type>();
    t->info = info;
    t->typeName = std::string(name);
    // The kind of each field is read off a default instance: the registry keeps values, not types.
    std::unique_ptr<Object> probe = info->make();
    // Going from the class towards its bases is what lets the name check below favour the derived
    // member.
    for (const reflect::TypeInfo* ti = info; ti; ti = ti->base) {
        for (auto& m : ti->members) {
            if (m->kind != reflect::MemberKind::Value || m->isStatic || m->readOnly || !m->getValue ||
                !m->setValue)
                continue;
            if (t->fields.count(m->name)) continue;  // a derived type's member hides its base's
            auto kind = KindOf(m->getValue(probe.get()));
            if (!kind) continue;
            FieldInfo f;
            f.name = m->name;
            f.kind = *kind;
            // The setter outlives this loop, so it captures the registry's member pointer, which
            // must live as long as the cached type.
            const reflect::Member* member = m.get();
            f.set = [member](Component& c, const FieldValue& v) {
                auto rv = ToReflect(v);
                if (!rv || !member->setValue(&c, *rv)) throw FieldError("wrong type");
            };
            t->fields[m->name] = std::move(f);
        }
    }
    auto* raw = t.get();
    cache_[std::string(name)] = std::move(t);
    return raw;
}

const ComponentTypes& DefaultComponentTypes() {
    static ReflectComponentTypes reflected(reflect::Registry::Global());
    // Declared after reflected because it keeps a pointer to it; statics are destroyed in reverse
    // order.
    static LayeredComponentTypes layered({&BuiltinComponents(), &reflected});
    return layered;
}

}  // namespace engine::catalog
