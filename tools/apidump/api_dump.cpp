#include "tools/apidump/api_dump.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/reflect/registry.h"

namespace apidump {

namespace {

using engine::reflect::Member;
using engine::reflect::MemberKind;
using engine::reflect::Overload;
using engine::reflect::Registry;
using engine::reflect::TypeInfo;
using engine::reflect::TypeKind;

class Printer {
public:
    Printer(const Registry& r, std::ostream& out) : r_(r), out_(out) {}

    void Class(const TypeInfo& t) {
        out_ << (t.isValueType ? "value " : "class ") << t.path;
        if (t.base) out_ << " : " << t.base->path;
        out_ << "\n";
        Doc(t.doc, 1);
        self_ = &t;
        for (const Overload& o : t.constructors) {
            out_ << "  constructor " << t.name << Signature(o) << "\n";
            Doc(o.doc, 2);
        }
        // Scripts may call the table of a class that registers no constructor, when it is not a
        // component and can be made without arguments.
        if (t.constructors.empty() && t.make && !t.isComponent)
            out_ << "  constructor " << t.name << "() -> " << t.name << "\n";
        for (const auto& m : t.members) Member(t, *m);
        out_ << "\n";
    }

    void Enum(const engine::reflect::EnumInfo& e) {
        out_ << "enum " << e.path << "\n";
        Doc(e.doc, 1);
        for (const auto& [name, value] : e.values) out_ << "  " << e.name << "." << name << " = " << value << "\n";
        out_ << "\n";
    }

private:
    void Member(const TypeInfo& t, const engine::reflect::Member& m) {
        const std::string prefix = std::string("  ") + (m.isStatic ? "static " : "");
        switch (m.kind) {
            case MemberKind::Method:
                for (const Overload& o : m.overloads) {
                    out_ << prefix << "method " << t.name << "." << m.name << Signature(o) << "\n";
                    Doc(o.doc, 2);
                }
                break;
            case MemberKind::Value: {
                const char* what = m.isProperty ? "property " : "field ";
                if (t.isValueType && m.isStatic) what = "constant ";
                out_ << (t.isValueType && m.isStatic ? "  " : prefix) << what << t.name << "." << m.name << ": " << Name(*m.type, m.hint)
                     << (m.readOnly ? " [get]" : " [get/set]") << "\n";
                Doc(m.doc, 2);
                break;
            }
            case MemberKind::Operator:
                for (const Overload& o : m.overloads) {
                    out_ << "  operator " << Operator(m.name, o) << "\n";
                    Doc(o.doc, 2);
                }
                break;
        }
    }

    std::string Name(const engine::reflect::TypeRef& t, engine::reflect::Hint hint = engine::reflect::Hint::None) {
        return r_.TypeName(t, hint, self_);
    }

    std::string Signature(const Overload& o) {
        std::string s = "(";
        for (std::size_t i = 0; i < o.params.size(); ++i) {
            const auto& p = o.params[i];
            const std::string name = p.name.empty() ? "arg" + std::to_string(i + 1) : p.name;
            if (i) s += ", ";
            if (p.type->kind == TypeKind::Variadic) s += "...";
            s += name + ": " + Name(*p.type);
            if (!p.defaultText.empty()) s += " = " + DefaultOf(p);
        }
        s += ")";
        if (o.result && o.result->kind != TypeKind::Void) s += " -> " + Name(*o.result);
        return s;
    }

    // An enumeration's default by its name ("ForceMode.Force"), other defaults as registered.
    std::string DefaultOf(const engine::reflect::Param& p) {
        if (p.type->kind == TypeKind::Enum)
            if (const auto* e = r_.FindEnum(p.type->type))
                for (const auto& [name, value] : e->values)
                    if (std::to_string(value) == p.defaultText) return e->name + "." + name;
        return p.defaultText;
    }

    std::string Operator(const std::string& symbol, const Overload& o) {
        std::string result = o.result ? " -> " + Name(*o.result) : "";
        if (o.params.size() == 2) return Name(*o.params[0].type) + " " + symbol + " " + Name(*o.params[1].type) + result;
        if (symbol == "unary -") return "-" + Name(*o.params.at(0).type) + result;
        std::string args;
        for (const auto& p : o.params) args += (args.empty() ? "" : ", ") + Name(*p.type);
        return symbol + "(" + args + ")" + result;
    }

    void Doc(const std::string& text, int depth) {
        if (!text.empty()) out_ << std::string(2 * static_cast<std::size_t>(depth), ' ') << "-- " << text << "\n";
    }

    const Registry& r_;
    std::ostream& out_;
    const TypeInfo* self_ = nullptr;
};

template <class T>
std::vector<const T*> ByPath(const std::vector<std::unique_ptr<T>>& list) {
    std::vector<const T*> out;
    for (const auto& t : list) out.push_back(t.get());
    std::stable_sort(out.begin(), out.end(), [](const T* a, const T* b) { return a->path < b->path; });
    return out;
}

}  // namespace

void Dump(const Registry& registry, std::ostream& out) {
    Printer p(registry, out);
    for (const TypeInfo* t : ByPath(registry.types())) p.Class(*t);
    for (const auto* e : ByPath(registry.enums())) p.Enum(*e);
    for (const TypeInfo* t : ByPath(registry.valueTypes())) p.Class(*t);
}

}  // namespace apidump
