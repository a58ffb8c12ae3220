// What the scene and prefab loader needs to know about component types: make one by name and set its
// fields by name. The loader is written against this small interface so that one registration per C++
// type can serve both the files and the scripts; ComponentRegistry (component_registry.h) is the
// registration used until then.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"

namespace engine::catalog {

// A field's value as the loader hands it over. Object* is a scene object or component of the same file;
// shared_ptr<Object> is a loaded asset.
struct FieldValue;
using FieldList = std::vector<FieldValue>;
struct FieldValue {
    std::variant<std::monostate, bool, std::int64_t, double, std::string, Vector2, Vector3, Vector4,
                 Quaternion, Object*, std::shared_ptr<Object>, FieldList>
        v;
};

enum class FieldKind {
    Bool,
    Int,
    Float,
    String,
    Vector2,
    Vector3,
    Vector4,
    Quaternion,
    ObjectRef,
    Asset,
    List
};
const char* FieldKindName(FieldKind k);

// Thrown by a setter that cannot take the value (a reference to the wrong kind of component or asset);
// the loader adds the file, object and field.
class FieldError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct FieldInfo {
    std::string name;
    FieldKind kind = FieldKind::Int;
    FieldKind element = FieldKind::Int;  // of a List
    std::function<void(Component&, const FieldValue&)> set;
};

class ComponentType {
public:
    virtual ~ComponentType() = default;
    virtual const std::string& name() const = 0;
    // Adds a new component of this type to `go`.
    virtual Component* Add(GameObject& go) const = 0;
    // The field, or null when the type has no field of that name.
    virtual const FieldInfo* Field(std::string_view name) const = 0;
    // True when `c` is a component of this type (or derived from it).
    virtual bool Is(const Component& c) const = 0;
};

class ComponentTypes {
public:
    virtual ~ComponentTypes() = default;
    // Null when no type has this name.
    virtual const ComponentType* Find(std::string_view name) const = 0;
};

}  // namespace engine::catalog
