/*
 * Turns registry entries into sorted lists and signature text. PublishedOf orders the three lists,
 * and SignatureText builds parameters, defaults, results and operators around the registry's own
 * type names. It keeps the described type so that Type can pass it along with each lookup.
 */
#include "tools/apidump/api_text.h"

#include <algorithm>
#include <memory>

namespace apidump {

using engine::reflect::Hint;
using engine::reflect::Overload;
using engine::reflect::Param;
using engine::reflect::TypeKind;

namespace {
// The pointers are borrowed from the list's owners, which must outlive the result. Entries with
// equal paths keep their order in the list.
template <class T>
std::vector<const T*> ByPath(const std::vector<std::unique_ptr<T>>& list) {
    std::vector<const T*> out;
    for (const auto& t : list) out.push_back(t.get());
    std::stable_sort(out.begin(), out.end(), [](const T* a, const T* b) { return a->path < b->path; });
    return out;
}
}  // namespace

// The order must follow the fields of Published: classes and valueTypes have the same type, so a
// swap would still compile.
Published PublishedOf(const engine::reflect::Registry& r) {
    return {ByPath(r.types()), ByPath(r.enums()), ByPath(r.valueTypes())};
}

std::string SignatureText::Type(const engine::reflect::TypeRef& t, Hint hint) const {
    return r_.TypeName(t, hint, self_);
}

std::string SignatureText::ParamName(const Param& p, std::size_t index) {
    return p.name.empty() ? "arg" + std::to_string(index + 1) : p.name;
}

std::string SignatureText::Of(const Overload& o) const {
    std::string s = "(";
    for (std::size_t i = 0; i < o.params.size(); ++i) {
        const Param& p = o.params[i];
        if (i) s += ", ";
        if (p.type->kind == TypeKind::Variadic) s += "...";
        s += ParamName(p, i) + ": " + Type(*p.type);
        if (!p.defaultText.empty()) s += " = " + DefaultOf(p);
    }
    s += ")";
    if (o.result && o.result->kind != TypeKind::Void) s += " -> " + Type(*o.result);
    return s;
}

// The default is held as text, so "1" is compared with each value's decimal form. The first name
// wins if two share a value; without a match the text stays as it is.
std::string SignatureText::DefaultOf(const Param& p) const {
    if (p.type->kind == TypeKind::Enum)
        if (const auto* e = r_.FindEnum(p.type->type))
            for (const auto& [name, value] : e->values)
                if (std::to_string(value) == p.defaultText) return e->name + "." + name;
    return p.defaultText;
}

std::string SignatureText::Operator(const std::string& symbol, const Overload& o) const {
    const std::string result = o.result ? " -> " + Type(*o.result) : "";
    if (o.params.size() == 2)
        return Type(*o.params[0].type) + " " + symbol + " " + Type(*o.params[1].type) + result;
    // With no operand registered, at throws std::out_of_range.
    if (symbol == "unary -") return "-" + Type(*o.params.at(0).type) + result;
    std::string args;
    for (const auto& p : o.params) args += (args.empty() ? "" : ", ") + Type(*p.type);
    return symbol + "(" + args + ")" + result;
}

bool HasImplicitConstructor(const engine::reflect::TypeInfo& t) {
    return t.constructors.empty() && t.make && !t.isComponent;
}

}  // namespace apidump
