/*
 * Holds the registry's lookups and the wording of type names. Add takes ownership of a finished
 * type description and indexes it by C++ type, path and short name, and the Find functions read
 * those indexes or climb from a type to its bases. Records cross to and from script values through
 * the field accessors of their registration, looked up in the global registry. TypeName turns a
 * type reference into text, recursing through element, key, parameter and result types.
 */
#include "engine/reflect/registry.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace engine::reflect {

namespace {

// The C++ name without its namespaces ("engine::Mesh" -> "Mesh"), for types without a registration.
std::string PlainName(const std::type_index& t) {
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, hence free as the deleter. If it fails, the
    // mangled name is used.
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(t.name(), nullptr, nullptr, &status),
                                               std::free);
    std::string name = status == 0 && out ? std::string(out.get()) : std::string(t.name());
    // Template names stay whole, since the last "::" may sit inside the arguments:
    // "std::vector<engine::Mesh>" would be cut to "Mesh>".
    if (name.find('<') == std::string::npos) {
        if (auto colon = name.rfind("::"); colon != std::string::npos) name = name.substr(colon + 2);
    }
    return name;
}

}  // namespace

const Member* TypeInfo::Find(std::string_view member) const {
    // The walk starts at the most derived type, so its member hides a base member of the same
    // name.
    for (const TypeInfo* t = this; t; t = t->base) {
        auto it = t->byName_.find(member);
        if (it != t->byName_.end()) return it->second;
    }
    return nullptr;
}

bool TypeInfo::Implements(const TypeInfo* iface) const {
    for (const TypeInfo* p = this; p; p = p->base)
        for (const TypeInfo* i : p->interfaces)
            if (i->IsA(iface)) return true;
    return false;
}

// Searches the whole base chain before any interface, so a class member wins over an interface
// member of that name. The recursive call also covers the interface's own bases and interfaces.
const Member* TypeInfo::FindInstance(std::string_view member) const {
    for (const TypeInfo* t = this; t; t = t->base) {
        auto it = t->instanceByName_.find(member);
        if (it != t->instanceByName_.end()) return it->second;
    }
    for (const TypeInfo* t = this; t; t = t->base)
        for (const TypeInfo* i : t->interfaces)
            if (const Member* m = i->FindInstance(member)) return m;
    return nullptr;
}

const Member* TypeInfo::FindStatic(std::string_view member) const {
    for (const TypeInfo* t = this; t; t = t->base) {
        auto it = t->staticByName_.find(member);
        if (it != t->staticByName_.end()) return it->second;
    }
    return nullptr;
}

// Values are listed by position in field order, without names: fields holding 1 and 2 give {1, 2}.
// An unregistered type gives monostate, not an empty list.
Value RecordToValue(std::type_index record, const void* value) {
    const RecordInfo* r = Registry::Global().FindRecord(record);
    if (!r) return std::monostate{};
    ValueList out;
    out.reserve(r->fields.size());
    for (const auto& f : r->fields) out.push_back(f.get(value));
    return out;
}

// Needs exactly one list entry per field, in registration order. When a setter refuses its entry,
// the fields before it have already been written to `out`.
bool RecordFromValue(std::type_index record, const Value& v, void* out) {
    const RecordInfo* r = Registry::Global().FindRecord(record);
    const auto* list = std::get_if<ValueList>(&v);
    if (!r || !list || list->size() != r->fields.size()) return false;
    for (std::size_t i = 0; i < list->size(); ++i)
        if (!r->fields[i].set(out, (*list)[i])) return false;
    return true;
}

Registry& Registry::Global() {
    static Registry registry;
    return registry;
}

TypeInfo* Registry::Add(std::unique_ptr<TypeInfo> t) {
    if (byType_.count(t->type)) throw std::logic_error(t->path + " is registered twice");
    // The index is the position in types_, so it must be read before the push_back below.
    t->index = static_cast<int>(types_.size());
    // The indexes keep raw pointers, which stay valid when types_ grows because the vector moves
    // only the owning pointers.
    TypeInfo* raw = t.get();
    byType_[raw->type] = raw;
    byPath_.emplace(raw->path, raw);
    byName_.emplace(raw->name, raw);  // the first class of a name keeps it
    types_.push_back(std::move(t));
    ++generation_;
    return raw;
}

const TypeInfo* Registry::FindByName(std::string_view name) const {
    // An exact path wins over a class name. With "A.Mesh" registered before "B.Mesh", "Mesh" finds
    // the first and "B.Mesh" still finds the second.
    if (auto it = byPath_.find(name); it != byPath_.end()) return it->second;
    if (auto it = byName_.find(name); it != byName_.end()) return it->second;
    return nullptr;
}

const TypeInfo* Registry::FindValueType(std::string_view name) const {
    auto it = valueTypesByName_.find(name);
    return it == valueTypesByName_.end() ? nullptr : it->second;
}

std::string Registry::TypeName(const TypeRef& t, Hint hint, const TypeInfo* self) const {
    // A name given through NameType overrides every kind below, also for nested types, since they
    // recurse through here.
    if (auto it = typeNames_.find(t.type); it != typeNames_.end()) return it->second;
    switch (t.kind) {
        case TypeKind::Void:
            return "nil";
        case TypeKind::Bool:
            return "boolean";
        case TypeKind::Integer:
            return "integer";
        case TypeKind::Number:
            return "number";
        case TypeKind::String:
            return "string";
        case TypeKind::Vector2:
            return "Vector2";
        case TypeKind::Vector3:
            return "Vector3";
        case TypeKind::Vector4:
            return hint == Hint::Color ? "Color" : "Vector4";
        case TypeKind::Quaternion:
            return "Quaternion";
        case TypeKind::Ray:
            return "Ray";
        case TypeKind::Ray2D:
            return "Ray2D";
        case TypeKind::Bounds:
            return "Bounds";
        case TypeKind::Object:
        case TypeKind::Asset:
            if (const TypeInfo* c = Find(t.type)) return c->name;
            return PlainName(t.type);
        case TypeKind::Enum:
            if (const EnumInfo* e = FindEnum(t.type)) return e->name;
            return "integer";
        case TypeKind::List:
            return "array of " + TypeName(*t.element, hint, self);
        // The hint follows the elements, so a list of Vector4 with Hint::Color reads "array of
        // Color"; map keys and function signatures drop it.
        case TypeKind::Map:
            return "dictionary of " + TypeName(*t.key, Hint::None, self) + " to " +
                   TypeName(*t.element, hint, self);
        case TypeKind::Optional:
            return TypeName(*t.element, hint, self) + " or nil";
        case TypeKind::Variadic:
            return TypeName(*t.element, hint, self);
        case TypeKind::Function: {
            std::string out = "function(";
            for (std::size_t i = 0; i < t.params.size(); ++i)
                out += (i ? ", " : "") + TypeName(*t.params[i], Hint::None, self);
            out += ")";
            // A void result is left out: integer and string parameters give "function(integer,
            // string)", and a bool result appends " -> boolean".
            if (t.result && t.result->kind != TypeKind::Void)
                out += " -> " + TypeName(*t.result, Hint::None, self);
            return out;
        }
        case TypeKind::Self:
            return self ? self->name : "self";
        case TypeKind::Any:
            return "any";
        case TypeKind::Record:
            if (const RecordInfo* r = FindRecord(t.type)) return r->name;
            return PlainName(t.type);
        case TypeKind::Other:
            break;
    }
    return PlainName(t.type);
}

}  // namespace engine::reflect
