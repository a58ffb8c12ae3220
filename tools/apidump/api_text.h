// What every form of the script reference shares: the registry's classes, enumerations and value types
// in published order, and the text of a signature as the reference writes it ("(name: string,
// loop: boolean = false) -> integer").
#pragma once

#include <string>
#include <vector>

#include "engine/reflect/registry.h"

namespace apidump {

// Sorted by published path (classes, enumerations and value types each).
struct Published {
    std::vector<const engine::reflect::TypeInfo*> classes;
    std::vector<const engine::reflect::EnumInfo*> enums;
    std::vector<const engine::reflect::TypeInfo*> valueTypes;
};
Published PublishedOf(const engine::reflect::Registry& r);

class SignatureText {
public:
    // `self` is the value type a description belongs to (its `Self` parameters), or null.
    SignatureText(const engine::reflect::Registry& r, const engine::reflect::TypeInfo* self)
        : r_(r), self_(self) {}

    std::string Type(const engine::reflect::TypeRef& t,
                     engine::reflect::Hint hint = engine::reflect::Hint::None) const;
    // "(a: T, b: U = default, ...c: V) -> R", parameters the registration has not named as arg1, arg2...
    std::string Of(const engine::reflect::Overload& o) const;
    // "A + B -> R", "-A -> R", "tostring(A) -> string".
    std::string Operator(const std::string& symbol, const engine::reflect::Overload& o) const;
    // An enumeration's default by its value's name ("ForceMode.Force"), others as registered.
    std::string DefaultOf(const engine::reflect::Param& p) const;
    static std::string ParamName(const engine::reflect::Param& p, std::size_t index);

private:
    const engine::reflect::Registry& r_;
    const engine::reflect::TypeInfo* self_;
};

// A class table a script can call with no arguments although it registers no constructor.
bool HasImplicitConstructor(const engine::reflect::TypeInfo& t);

}  // namespace apidump
