// ComponentRegistry: component types registered by name with their fields, for the scene and prefab loader.
//
//     registry.Register<Spinner>("Spinner").Field("speed", &Spinner::speed).Field("target",
//     &Spinner::target);
//
// A field's kind follows from its C++ type: bool, integers, floats, std::string, the vectors, Quaternion,
// Ref<GameObject> / Ref<Transform> / Ref<SomeComponent>, shared_ptr<SomeAsset>, and std::vector of
// references or assets. Property() takes a setter for members that are not plain fields.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/catalog/component_types.h"

namespace engine::catalog {

namespace field_detail {

// Left undefined, so registering a field of an unsupported C++ type fails to compile. In each
// specialization k is the kind reported to the loader, and From converts a value: it returns false
// when the variant holds another alternative, and throws FieldError when the alternative fits but
// the object in it does not.
template <class T>
struct Kind;
template <>
struct Kind<bool> {
    static constexpr FieldKind k = FieldKind::Bool;
    static bool From(const FieldValue& v, bool& out) {
        if (auto* b = std::get_if<bool>(&v.v)) return out = *b, true;
        return false;
    }
};
// Enums share this path and are given by their integer value. A double is refused, even a whole
// one such as 2.0.
template <class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) || std::is_enum_v<T> struct Kind<T> {
    static constexpr FieldKind k = FieldKind::Int;
    static bool From(const FieldValue& v, T& out) {
        if (auto* i = std::get_if<std::int64_t>(&v.v)) return out = static_cast<T>(*i), true;
        return false;
    }
};
template <class T>
requires std::is_floating_point_v<T>
struct Kind<T> {
    static constexpr FieldKind k = FieldKind::Float;
    static bool From(const FieldValue& v, T& out) {
        if (auto* d = std::get_if<double>(&v.v)) return out = static_cast<T>(*d), true;
        // A whole number is accepted for a floating-point field, so 3 is stored as 3.0.
        if (auto* i = std::get_if<std::int64_t>(&v.v)) return out = static_cast<T>(*i), true;
        return false;
    }
};
template <>
struct Kind<std::string> {
    static constexpr FieldKind k = FieldKind::String;
    static bool From(const FieldValue& v, std::string& out) {
        if (auto* s = std::get_if<std::string>(&v.v)) return out = *s, true;
        return false;
    }
};
template <class V, FieldKind K>
struct PlainKind {
    static constexpr FieldKind k = K;
    static bool From(const FieldValue& v, V& out) {
        if (auto* p = std::get_if<V>(&v.v)) return out = *p, true;
        return false;
    }
};
template <>
struct Kind<Vector2> : PlainKind<Vector2, FieldKind::Vector2> {};
template <>
struct Kind<Vector3> : PlainKind<Vector3, FieldKind::Vector3> {};
template <>
struct Kind<Vector4> : PlainKind<Vector4, FieldKind::Vector4> {};
template <>
struct Kind<Quaternion> : PlainKind<Quaternion, FieldKind::Quaternion> {};

// A reference names an object of the file; a component-typed field takes the named component, or the
// first component of its type on the named object.
template <class T>
struct Kind<Ref<T>> {
    static constexpr FieldKind k = FieldKind::ObjectRef;
    static bool From(const FieldValue& v, Ref<T>& out) {
        auto* p = std::get_if<Object*>(&v.v);
        if (!p) return false;
        if (!*p) return out = Ref<T>(), true;
        // Tried before any lookup, so a component named explicitly is the one stored, even when
        // its object has an earlier one of the same type.
        if (auto* t = dynamic_cast<T*>(*p)) return out = Ref<T>(t), true;
        GameObject* go = dynamic_cast<GameObject*>(*p);
        // A Transform stands for its whole object: a field of another component type that is given
        // a Transform searches the object owning it, as if the object had been named.
        if (auto* tr = dynamic_cast<Transform*>(*p)) go = tr->gameObject();
        // A component named explicitly must be of the field's type; only an object reference picks one.
        if (!go) throw FieldError("the referenced component is not of the field's type");
        if constexpr (std::is_same_v<T, Transform>) {
            return out = Ref<T>(go->transform()), true;
        } else if constexpr (std::is_base_of_v<Component, T>) {
            // For example, a Ref<Spinner> given a game object fails the cast above, and
            // go->GetComponent<Spinner>() then supplies the reference.
            if (auto* t = go->GetComponent<T>()) return out = Ref<T>(t), true;
            throw FieldError("object \"" + go->Name() + "\" has no component of the field's type");
        } else {
            throw FieldError("the reference is of the wrong kind");
        }
    }
};

template <class T>
struct Kind<std::shared_ptr<T>> {
    static constexpr FieldKind k = FieldKind::Asset;
    static bool From(const FieldValue& v, std::shared_ptr<T>& out) {
        auto* p = std::get_if<std::shared_ptr<Object>>(&v.v);
        if (!p) return false;
        // A null asset is a valid value that clears the field, unlike a value of another kind,
        // which returns false.
        if (!*p) return out = nullptr, true;
        out = std::dynamic_pointer_cast<T>(*p);
        if (!out) throw FieldError("asset \"" + (*p)->Name() + "\" is not of the field's type");
        return true;
    }
};

template <class T>
struct Kind<std::vector<T>> {
    static constexpr FieldKind k = FieldKind::List;
    static constexpr FieldKind element = Kind<T>::k;
    static bool From(const FieldValue& v, std::vector<T>& out) {
        auto* list = std::get_if<FieldList>(&v.v);
        if (!list) return false;
        // Elements are converted into a temporary, so if the second of three is of the wrong kind,
        // out keeps its old content. An empty list gives an empty vector.
        std::vector<T> tmp(list->size());
        for (std::size_t i = 0; i < list->size(); ++i)
            if (!Kind<T>::From((*list)[i], tmp[i])) return false;
        out = std::move(tmp);
        return true;
    }
};

template <class T>
constexpr FieldKind ElementOf() {
    // Only the vector specialization has an element member; other kinds report Int, the same
    // default as FieldInfo::element, which has meaning only for a List.
    if constexpr (requires { Kind<T>::element; })
        return Kind<T>::element;
    else
        return FieldKind::Int;
}

template <class F>
struct SetterArg;
template <class C, class A>
struct SetterArg<void (*)(C&, A)> {
    using Type = std::decay_t<A>;
};

}  // namespace field_detail

template <class T>
class TypeBuilder;

class ComponentRegistry : public ComponentTypes {
public:
    template <class T>
    TypeBuilder<T> Register(std::string name);

    const ComponentType* Find(std::string_view name) const override {
        // The transparent std::less<> lets the map be searched by string_view without building a
        // std::string.
        auto it = types_.find(name);
        return it == types_.end() ? nullptr : it->second.get();
    }

    // Holds one registered type with its C++ type erased: make and is are lambdas that Register
    // creates for T, so the loader can work through ComponentType alone.
    struct Entry : ComponentType {
        std::string typeName;
        std::function<Component*(GameObject&)> make;
        std::function<bool(const Component&)> is;
        std::map<std::string, FieldInfo, std::less<>> fields;
        const std::string& name() const override { return typeName; }
        Component* Add(GameObject& go) const override { return make(go); }
        const FieldInfo* Field(std::string_view n) const override {
            auto it = fields.find(n);
            return it == fields.end() ? nullptr : &it->second;
        }
        bool Is(const Component& c) const override { return is(c); }
    };

private:
    // Entries sit behind unique_ptr so that their addresses stay put as the map grows; Find
    // returns pointers to them and a TypeBuilder keeps a reference.
    std::map<std::string, std::unique_ptr<Entry>, std::less<>> types_;
};

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(ComponentRegistry::Entry& e) : e_(e) {}

    template <class M>
    TypeBuilder& Field(std::string name, M T::*member) {
        return Add<M>(std::move(name), [member](T& t, M&& v) { t.*member = std::move(v); });
    }

    // `setter(T&, const V&)` for members reached through a method.
    template <class V>
    TypeBuilder& Property(std::string name, void (*setter)(T&, const V&)) {
        // V is deduced from the setter's second parameter and picks the field's kind, just as the
        // member's type does in Field.
        return Add<V>(std::move(name), [setter](T& t, V&& v) { setter(t, v); });
    }

private:
    // A field of kind V whose converted value `assign(T&, V&&)` stores.
    template <class V, class Assign>
    TypeBuilder& Add(std::string name, Assign assign) {
        using K = field_detail::Kind<V>;
        FieldInfo f;
        f.name = name;
        f.kind = K::k;
        f.element = field_detail::ElementOf<V>();
        f.set = [assign](Component& c, const FieldValue& v) {
            // The value is converted in full before assign runs, so a wrong type or a FieldError
            // from From leaves the component unchanged.
            V tmp{};
            if (!K::From(v, tmp)) throw FieldError("wrong type");
            // The cast is unchecked: the caller must pass a component of type T, which
            // ComponentType::Is can confirm.
            assign(static_cast<T&>(c), std::move(tmp));
        };
        // f.name was copied from name earlier because name is moved into the key here. Adding a
        // field name a second time replaces the earlier one.
        e_.fields[std::move(name)] = std::move(f);
        return *this;
    }

    ComponentRegistry::Entry& e_;
};

template <class T>
TypeBuilder<T> ComponentRegistry::Register(std::string name) {
    auto e = std::make_unique<Entry>();
    e->typeName = name;
    // For Transform, Add returns the transform the object already has instead of adding a
    // component.
    if constexpr (std::is_same_v<T, Transform>) {
        e->make = [](GameObject& go) -> Component* { return go.transform(); };
    } else {
        e->make = [](GameObject& go) -> Component* { return go.AddComponent<T>(); };
    }
    // dynamic_cast rather than a typeid comparison, so components derived from T count as well.
    e->is = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
    auto& ref = *e;
    // Moving the unique_ptr does not move the Entry, so ref stays valid for the builder.
    // Registering a name again destroys the previous Entry, so pointers obtained from Find and
    // builders for it must not be used afterwards.
    types_[std::move(name)] = std::move(e);
    return TypeBuilder<T>(ref);
}

// The registration the loader uses unless told otherwise (a documented single instance, like the engine).
ComponentRegistry& BuiltinComponents();

}  // namespace engine::catalog
