/*
 * Gives each field kind a readable name and holds the one component registry that all callers
 * share.
 */
#include "engine/catalog/component_registry.h"

namespace engine::catalog {

const char* FieldKindName(FieldKind k) {
    switch (k) {
        case FieldKind::Bool:
            return "bool";
        case FieldKind::Int:
            return "integer";
        case FieldKind::Float:
            return "number";
        case FieldKind::String:
            return "string";
        case FieldKind::Vector2:
            return "Vector2";
        case FieldKind::Vector3:
            return "Vector3";
        case FieldKind::Vector4:
            return "Vector4";
        case FieldKind::Quaternion:
            return "Quaternion";
        case FieldKind::ObjectRef:
            return "reference";
        case FieldKind::Asset:
            return "asset";
        case FieldKind::List:
            return "list";
    }
    // Reached only by a value that has no case above, so a new kind shows up as "?" until it gets
    // one.
    return "?";
}

// Created empty on the first call; later calls return the same object, so what one caller adds the
// others see.
ComponentRegistry& BuiltinComponents() {
    static ComponentRegistry registry;
    return registry;
}

}  // namespace engine::catalog
