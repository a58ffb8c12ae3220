/*
 * Prints the registry as one Markdown text in a single pass. WriteMarkdown takes the sorted lists
 * from PublishedOf and hands them to a Writer, which writes the contents first and then a section
 * for each class, enumeration and value type. A class section collects its rows before it prints
 * the table, so a type without members gets no empty header. Contents and headings are built from
 * the same paths, and the links depend on that.
 */
#include "tools/apidump/api_markdown.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "engine/reflect/registry.h"
#include "tools/apidump/api_text.h"
#include "tools/apidump/examples.h"

namespace apidump {

namespace {

using engine::reflect::EnumInfo;
using engine::reflect::Member;
using engine::reflect::MemberKind;
using engine::reflect::Overload;
using engine::reflect::TypeInfo;

// The anchor a Markdown renderer gives a heading: lower case, punctuation dropped, spaces as hyphens.
std::string Anchor(const std::string& heading) {
    // The dot is dropped, so "engine.Vector3" gives "enginevector3". The unsigned char matters:
    // isalnum and tolower are undefined for a negative char.
    std::string out;
    for (unsigned char c : heading) {
        if (std::isalnum(c) || c == '-' || c == '_')
            out += static_cast<char>(std::tolower(c));
        else if (c == ' ')
            out += '-';
    }
    return out;
}

std::string Link(const std::string& path) {
    return "[" + path + "](#" + Anchor(path) + ")";
}

// Text in a table cell: a pipe would end the cell.
std::string Cell(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '|') out += '\\';
        out += c;
    }
    return out;
}

// The name a script would give an instance: "gameObject", "uiEvent", "rectTransform".
std::string Receiver(const std::string& cls) {
    // Counts the leading capitals. "UIEvent" has three, and one less gives "uiEvent"; "GameObject"
    // has one and gives "gameObject". A name all in capitals, such as "UI", reaches its end and is
    // lowered whole.
    std::size_t upper = 0;
    while (upper < cls.size() && std::isupper(static_cast<unsigned char>(cls[upper]))) ++upper;
    if (upper > 1 && upper < cls.size()) --upper;  // "UIEvent": the E starts the next word
    std::string out = cls;
    for (std::size_t i = 0; i < std::max<std::size_t>(upper, 1) && i < out.size(); ++i)
        out[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[i])));
    return out;
}

std::string Code(const std::string& text) {
    return "`" + Cell(text) + "`";
}

class Writer {
public:
    Writer(const engine::reflect::Registry& r, std::ostream& out) : r_(r), out_(out) {}

    void Contents(const Published& all) {
        out_ << "### Contents\n\n";
        // Splits by prefix: rfind from position 0 can match only at the start of the path. The
        // sections themselves stay in one sorted run, not in these two groups.
        std::vector<const TypeInfo*> engineClasses, shellClasses;
        for (const TypeInfo* t : all.classes)
            (t->path.rfind("engine.", 0) == 0 ? engineClasses : shellClasses).push_back(t);
        List("Engine classes", engineClasses);
        List("Shell classes", shellClasses);
        std::vector<std::string> enums;
        for (const EnumInfo* e : all.enums) enums.push_back(e->path);
        List("Enumerations", enums);
        List("Value types", all.valueTypes);
    }

    void Class(const TypeInfo& t) {
        const SignatureText sig(r_, &t);
        out_ << "### " << t.path << "\n\n";
        // The order of the tests decides the wording: a value type is described as one even if it
        // has a base, and a base is named before isObject is looked at.
        if (t.isValueType)
            out_ << "Value type: copied whenever it crosses between a script and the engine.";
        else if (t.base)
            out_ << "Class, derived from " << Link(t.base->path) << " (whose members it has too).";
        else if (!t.isObject)
            out_ << "A table of functions and values.";
        else
            out_ << "Class.";
        out_ << "\n\n";
        if (!t.doc.empty()) out_ << t.doc << "\n\n";
        Rows rows;
        for (const Overload& o : t.constructors)
            rows.push_back({Code(t.path + sig.Of(o)), "constructor", o.doc});
        // Cannot add to registered constructors, since the test requires that list to be empty.
        if (HasImplicitConstructor(t)) rows.push_back({Code(t.path + "() -> " + t.name), "constructor", ""});
        for (const auto& m : t.members) Member(t, *m, sig, rows);
        Table(rows);
        Example(t.path);
    }

    void Enum(const EnumInfo& e) {
        out_ << "### " << e.path << "\n\nEnumeration: a table of numbers.\n\n";
        if (!e.doc.empty()) out_ << e.doc << "\n\n";
        out_ << "| Name | Value |\n|---|---|\n";
        for (const auto& [name, value] : e.values)
            out_ << "| " << Code(e.name + "." + name) << " | " << value << " |\n";
        out_ << "\n";
        Example(e.path);
    }

private:
    struct Row {
        std::string what, kind, doc;
    };
    using Rows = std::vector<Row>;

    // Adds a row per overload, or a single row for a value. The parameter's type is qualified
    // because inside Writer the plain name Member means this method.
    void Member(const TypeInfo& t, const engine::reflect::Member& m, const SignatureText& sig, Rows& rows) {
        const std::string stat = m.isStatic ? "static " : "";
        // As scripts write it: Class.Static(...), obj:Method(...), obj.field, Class.staticField.
        const std::string on =
            m.isStatic ? t.name + "." : Receiver(t.name) + (m.kind == MemberKind::Method ? ":" : ".");
        switch (m.kind) {
            case MemberKind::Method:
                for (const Overload& o : m.overloads)
                    rows.push_back({Code(on + m.name + sig.Of(o)), stat + "method", o.doc});
                break;
            case MemberKind::Value: {
                // A static value of a value type is a "constant", which already tells the reader
                // it is fixed, so the suffix below is kept for the others, as in "static property,
                // read-only".
                std::string kind =
                    t.isValueType && m.isStatic ? "constant" : stat + (m.isProperty ? "property" : "field");
                if (m.readOnly && !(t.isValueType && m.isStatic)) kind += ", read-only";
                rows.push_back({Code(on + m.name + ": " + sig.Type(*m.type, m.hint)), kind, m.doc});
                break;
            }
            case MemberKind::Operator:
                for (const Overload& o : m.overloads)
                    rows.push_back({Code(sig.Operator(m.name, o)), "operator", o.doc});
                break;
        }
    }

    void Table(const Rows& rows) {
        if (rows.empty()) return;
        out_ << "| Member | Kind | Description |\n|---|---|---|\n";
        // Only the description is escaped here. The first column went through Cell inside Code,
        // and a second pass would put another backslash before each pipe.
        for (const Row& r : rows) out_ << "| " << r.what << " | " << r.kind << " | " << Cell(r.doc) << " |\n";
        out_ << "\n";
    }

    void Example(const std::string& path) {
        // The closing fence follows the example directly, so the example's text must end in a
        // newline.
        if (const char* example = ExampleOf(path)) out_ << "```lua\n" << example << "```\n\n";
    }

    void List(const char* title, const std::vector<const TypeInfo*>& types) {
        std::vector<std::string> paths;
        for (const TypeInfo* t : types) paths.push_back(t->path);
        List(title, paths);
    }
    void List(const char* title, const std::vector<std::string>& paths) {
        if (paths.empty()) return;
        out_ << "- " << title << ":";
        for (std::size_t i = 0; i < paths.size(); ++i) out_ << (i ? ", " : " ") << Link(paths[i]);
        out_ << "\n";
    }

    // Both are borrowed and must outlive the Writer.
    const engine::reflect::Registry& r_;
    std::ostream& out_;
};

}  // namespace

void WriteMarkdown(const engine::reflect::Registry& registry, std::ostream& out) {
    // One result serves the contents and the sections, so each link finds its heading.
    const Published all = PublishedOf(registry);
    Writer w(registry, out);
    out << "## Reference\n\n"
           "Every table, member and type scripts can reach, generated from the registrations by "
           "`vok-api --markdown`. Members are written as scripts use them: `Class.Static(...)`, "
           "`obj:Method(...)`, `obj.field`; `= default` marks an argument that may be left out, `...name` "
           "one "
           "that takes every remaining argument, rows with the same name are overloads tried in order. A "
           "class's members do not repeat its base's. An object result, field or argument may be `nil`. "
           "Errors are those of [Errors scripts see](#errors-scripts-see); host errors a member raises "
           "itself are named in its description.\n\n";
    w.Contents(all);
    // The blank line ends the contents list before the first heading.
    out << "\n";
    for (const TypeInfo* t : all.classes) w.Class(*t);
    for (const auto* e : all.enums) w.Enum(*e);
    for (const TypeInfo* t : all.valueTypes) w.Class(*t);
}

}  // namespace apidump
