// The type registry: one registration per C++ type describes the members that scripts and scene files
// can reach (methods with overloads and trailing defaults, properties, fields, static members,
// constructors, enumerations), with what a generated reference needs (parameter names and types,
// results, defaults, a doc line). Value types, whose script side is hand-written, are described here
// too. This module knows no scripting language; a binding layer passes a Backend to the builder so that
// the same registration also produces its fast entry points.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/reflect/type_info.h"

namespace engine::reflect {

template <class T, class Backend>
class ClassBuilder;
class ValueTypeBuilder;
template <class T>
class RecordBuilder;
struct NoBackend;

class Registry {
public:
    Registry() = default;
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // The process-wide registry: C++ types are process-wide, so their registrations are too.
    static Registry& Global();

    template <class T, class Base = void, class Backend = NoBackend>
    ClassBuilder<T, Backend> Class(std::string path);

    template <class E>
    void Enum(std::string path, std::initializer_list<std::pair<std::string, E>> values,
              std::string doc = {}) {
        auto e = std::make_unique<EnumInfo>();
        e->path = std::move(path);
        e->name = LastSegment(e->path);
        e->doc = std::move(doc);
        e->type = typeid(E);
        for (auto& [n, v] : values) e->values.emplace_back(n, static_cast<std::int64_t>(v));
        enumsByType_.emplace(e->type, e.get());
        enums_.push_back(std::move(e));
        ++generation_;
    }

    // Publishes the enumeration of E under `path` as well (the same table).
    template <class E>
    void EnumAlias(std::string path) {
        auto it = enumsByType_.find(typeid(E));
        if (it == enumsByType_.end())
            throw std::logic_error("register the enumeration before its alias " + path);
        const_cast<EnumInfo*>(it->second)->aliases.push_back(std::move(path));
        ++generation_;
    }

    // A value type (vectors, colours, rays...) described for documentation; its script side is its own.
    ValueTypeBuilder ValueType(std::string path);

    // A plain record T (IsRecord<T> must be specialised as true): its fields cross by copy.
    template <class T>
    RecordBuilder<T> Record(std::string path) {
        static_assert(IsRecord<T>::value, "specialise engine::reflect::IsRecord for a record type");
        if (recordsByType_.count(typeid(T))) throw std::logic_error(path + " is registered twice");
        auto r = std::make_unique<RecordInfo>();
        r->path = std::move(path);
        r->name = LastSegment(r->path);
        r->type = typeid(T);
        r->make = [] { return ValueOf<T>::To(T{}); };
        RecordInfo* raw = r.get();
        recordsByType_.emplace(raw->type, raw);
        records_.push_back(std::move(r));
        ++generation_;
        return RecordBuilder<T>(raw);
    }
    const RecordInfo* FindRecord(std::type_index t) const {
        auto it = recordsByType_.find(t);
        return it == recordsByType_.end() ? nullptr : it->second;
    }
    const std::vector<std::unique_ptr<RecordInfo>>& records() const { return records_; }

    // The name a generated reference gives a C++ type that has no registration of its own, such as a
    // callback type ("ACTION_STRING" for std::function<void(const std::string&)>).
    template <class T>
    void NameType(std::string name) {
        typeNames_[typeid(T)] = std::move(name);
    }

    const TypeInfo* Find(std::type_index t) const {
        auto it = byType_.find(t);
        return it == byType_.end() ? nullptr : it->second;
    }
    // By published path, else by class name (the first class registered under that name).
    const TypeInfo* FindByName(std::string_view name) const;
    template <class T>
    bool Has() const {
        return Find(typeid(T)) != nullptr;
    }
    const TypeInfo* FindValueType(std::string_view name) const;
    const EnumInfo* FindEnum(std::type_index t) const {
        auto it = enumsByType_.find(t);
        return it == enumsByType_.end() ? nullptr : it->second;
    }

    // How scripts and their reference name `t`: "number", "integer", "string", "boolean", "Vector3",
    // "GameObject", "ACTION_STRING", "array of string"... `self` names a value type's own type.
    std::string TypeName(const TypeRef& t, Hint hint = Hint::None, const TypeInfo* self = nullptr) const;

    const std::vector<std::unique_ptr<TypeInfo>>& types() const { return types_; }
    const std::vector<std::unique_ptr<EnumInfo>>& enums() const { return enums_; }
    const std::vector<std::unique_ptr<TypeInfo>>& valueTypes() const { return valueTypes_; }
    // Grows with every registration, so that a script environment notices what it has not published.
    std::uint64_t generation() const { return generation_; }

    static std::string LastSegment(const std::string& path) {
        auto dot = path.rfind('.');
        return dot == std::string::npos ? path : path.substr(dot + 1);
    }

private:
    TypeInfo* Add(std::unique_ptr<TypeInfo> t);

    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using NameIndex = std::unordered_map<std::string, const TypeInfo*, Hash, std::equal_to<>>;

    std::vector<std::unique_ptr<TypeInfo>> types_;
    std::vector<std::unique_ptr<EnumInfo>> enums_;
    std::vector<std::unique_ptr<TypeInfo>> valueTypes_;
    std::vector<std::unique_ptr<RecordInfo>> records_;
    std::unordered_map<std::type_index, const RecordInfo*> recordsByType_;
    std::unordered_map<std::type_index, TypeInfo*> byType_;
    std::unordered_map<std::type_index, const EnumInfo*> enumsByType_;
    std::unordered_map<std::type_index, std::string> typeNames_;
    NameIndex byPath_, byName_, valueTypesByName_;
    std::uint64_t generation_ = 0;
};

// The registration of T in the global registry, cached after the first successful lookup.
template <class T>
const TypeInfo* TypeOf() {
    static const TypeInfo* cached = nullptr;
    if (!cached) cached = Registry::Global().Find(typeid(T));
    return cached;
}

}  // namespace engine::reflect

#include "engine/reflect/builder.h"

namespace engine::reflect {

template <class T, class Base, class Backend>
ClassBuilder<T, Backend> Registry::Class(std::string path) {
    auto t = std::make_unique<TypeInfo>();
    t->path = std::move(path);
    t->name = LastSegment(t->path);
    t->type = typeid(T);
    if constexpr (!std::is_void_v<Base>) {
        static_assert(std::is_base_of_v<Base, T>, "Base must be a base class of T");
        t->base = Find(typeid(Base));
        if (!t->base) throw std::logic_error("register the base class before " + t->path);
    }
    if constexpr (std::is_base_of_v<Object, T>) {
        t->isObject = true;
        t->isComponent = std::is_base_of_v<Component, T>;
        t->cast = [](Object* o) -> Object* { return dynamic_cast<T*>(o) ? o : nullptr; };
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
            t->make = [] { return std::unique_ptr<Object>(std::make_unique<T>()); };
    } else if constexpr (std::is_polymorphic_v<T>) {
        t->isInterface = true;
        t->cast = [](Object* o) -> Object* { return o && dynamic_cast<T*>(o) ? o : nullptr; };
    }
    return ClassBuilder<T, Backend>(Add(std::move(t)));
}

inline ValueTypeBuilder Registry::ValueType(std::string path) {
    auto t = std::make_unique<TypeInfo>();
    t->path = std::move(path);
    t->name = LastSegment(t->path);
    t->isValueType = true;
    if (valueTypesByName_.count(t->path)) throw std::logic_error(t->path + " is described twice");
    t->index = static_cast<int>(valueTypes_.size());
    TypeInfo* raw = t.get();
    valueTypesByName_.emplace(raw->path, raw);
    valueTypesByName_.emplace(raw->name, raw);
    valueTypes_.push_back(std::move(t));
    return ValueTypeBuilder(raw);
}

}  // namespace engine::reflect
