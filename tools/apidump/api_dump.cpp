/*
 * Prints a type registry as plain text, one line for each declaration with its doc text indented
 * beneath. Dump takes the published types from PublishedOf and passes them to one Printer: classes
 * first, then enumerations, then value types, which share the class layout. The Printer writes
 * straight to the stream, while SignatureText turns parameters, results and types into text. A
 * blank line closes each type.
 */
#include "tools/apidump/api_dump.h"

#include <string>

#include "engine/reflect/registry.h"
#include "tools/apidump/api_text.h"

namespace apidump {

namespace {

using engine::reflect::MemberKind;
using engine::reflect::Overload;
using engine::reflect::TypeInfo;

class Printer {
public:
    Printer(const engine::reflect::Registry& r, std::ostream& out) : r_(r), out_(out) {}

    void Class(const TypeInfo& t) {
        const SignatureText sig(r_, &t);
        out_ << (t.isValueType ? "value " : "class ") << t.path;
        if (t.base) out_ << " : " << t.base->path;
        out_ << "\n";
        Doc(t.doc, 1);
        for (const Overload& o : t.constructors) {
            out_ << "  constructor " << t.name << sig.Of(o) << "\n";
            Doc(o.doc, 2);
        }
        // No Overload stands behind this constructor, so its signature is written out here and it
        // has no doc: a type T gives "constructor T() -> T".
        if (HasImplicitConstructor(t)) out_ << "  constructor " << t.name << "() -> " << t.name << "\n";
        for (const auto& m : t.members) Member(t, *m, sig);
        out_ << "\n";
    }

    void Enum(const engine::reflect::EnumInfo& e) {
        out_ << "enum " << e.path << "\n";
        Doc(e.doc, 1);
        for (const auto& [name, value] : e.values)
            out_ << "  " << e.name << "." << name << " = " << value << "\n";
        out_ << "\n";
    }

private:
    void Member(const TypeInfo& t, const engine::reflect::Member& m, const SignatureText& sig) {
        // The two-space indent is part of the prefix, so a static method starts with "  static
        // method".
        const std::string prefix = std::string("  ") + (m.isStatic ? "static " : "");
        switch (m.kind) {
            case MemberKind::Method:
                for (const Overload& o : m.overloads) {
                    out_ << prefix << "method " << t.name << "." << m.name << sig.Of(o) << "\n";
                    Doc(o.doc, 2);
                }
                break;
            case MemberKind::Value: {
                // A static value on a value type is printed as "constant" without the word
                // "static"; on a class it stays "static field" or "static property".
                const bool constant = t.isValueType && m.isStatic;
                out_ << (constant ? "  constant " : prefix + (m.isProperty ? "property " : "field "))
                     << t.name << "." << m.name << ": " << sig.Type(*m.type, m.hint)
                     << (m.readOnly ? " [get]" : " [get/set]") << "\n";
                Doc(m.doc, 2);
                break;
            }
            case MemberKind::Operator:
                for (const Overload& o : m.overloads) {
                    out_ << "  operator " << sig.Operator(m.name, o) << "\n";
                    Doc(o.doc, 2);
                }
                break;
        }
    }

    // Depth 1 indents by two spaces, for a type, and depth 2 by four, for a member. Empty text
    // writes nothing, not even a blank line.
    void Doc(const std::string& text, int depth) {
        if (!text.empty())
            out_ << std::string(2 * static_cast<std::size_t>(depth), ' ') << "-- " << text << "\n";
    }

    // Held by reference, so the registry and the stream must outlive the Printer.
    const engine::reflect::Registry& r_;
    std::ostream& out_;
};

}  // namespace

void Dump(const engine::reflect::Registry& registry, std::ostream& out) {
    Printer p(registry, out);
    const Published all = PublishedOf(registry);
    for (const TypeInfo* t : all.classes) p.Class(*t);
    for (const auto* e : all.enums) p.Enum(*e);
    for (const TypeInfo* t : all.valueTypes) p.Class(*t);
}

}  // namespace apidump
