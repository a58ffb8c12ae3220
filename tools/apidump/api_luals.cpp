#include "tools/apidump/api_luals.h"

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/reflect/registry.h"
#include "tools/apidump/api_text.h"

namespace apidump {

namespace {

using engine::reflect::EnumInfo;
using engine::reflect::Hint;
using engine::reflect::Member;
using engine::reflect::MemberKind;
using engine::reflect::Overload;
using engine::reflect::Param;
using engine::reflect::TypeInfo;
using engine::reflect::TypeKind;
using engine::reflect::TypeRef;

// Where a type is used: an argument of a 4-vector takes a colour too, and an object result may be nil.
enum class Use { Value, Param, Result };

class Writer {
public:
    Writer(const engine::reflect::Registry& r, std::ostream& out) : r_(r), out_(out) {}

    void Header() {
        out_ << "---@meta\n"
                "-- The script API for the Lua language server, generated from the registrations by\n"
                "-- `vok-api --luals`: do not edit (docs/lua-api.md says how to regenerate it).\n\n";
    }

    void Class(const TypeInfo& t) {
        self_ = &t;
        Tables(t.path);
        Doc(t.doc);
        out_ << "---@class " << t.path;
        if (t.base) out_ << " : " << t.base->path;
        out_ << "\n";
        for (const auto& m : t.members) {
            if (m->kind != MemberKind::Value) continue;
            std::string doc = m->doc;
            if (m->readOnly && !(t.isValueType && m->isStatic))
                doc = doc.empty() ? "(read-only)" : "(read-only) " + doc;
            out_ << "---@field " << m->name << " " << Type(*m->type, Use::Value, m->hint);
            if (!doc.empty()) out_ << " " << doc;
            out_ << "\n";
        }
        for (const auto& m : t.members)
            if (m->kind == MemberKind::Operator)
                for (const Overload& o : m->overloads) Operator(m->name, o);
        for (const Overload& o : t.constructors) out_ << "---@overload " << Fun(o, nullptr, t.path) << "\n";
        if (HasImplicitConstructor(t)) out_ << "---@overload fun(): " << t.path << "\n";
        out_ << t.path << " = {}\n\n";
        for (const auto& m : t.members)
            if (m->kind == MemberKind::Method) Method(t, *m);
    }

    void Enum(const EnumInfo& e) {
        Tables(e.path);
        Doc(e.doc);
        out_ << "---@enum " << e.path << "\n" << e.path << " = {\n";
        for (const auto& [name, value] : e.values) out_ << "    " << name << " = " << value << ",\n";
        out_ << "}\n\n";
    }

    // Named callback types, which the signatures above refer to.
    void Aliases() {
        for (const auto& [name, fun] : aliases_) out_ << "---@alias " << name << " " << fun << "\n";
        if (!aliases_.empty()) out_ << "\n";
    }

private:
    // The tables a dotted path lives in ("engine" for "engine.GameObject"), each declared once.
    void Tables(const std::string& path) {
        for (std::size_t dot = path.find('.'); dot != std::string::npos; dot = path.find('.', dot + 1)) {
            const std::string table = path.substr(0, dot);
            const TypeInfo* c = r_.FindByName(table);
            if (declared_.insert(table).second && !(c && c->path == table)) out_ << table << " = {}\n\n";
        }
        declared_.insert(path);
    }

    void Method(const TypeInfo& t, const Member& m) {
        const Overload& first = m.overloads.front();
        Doc(first.doc);
        for (std::size_t i = 0; i < first.params.size(); ++i) {
            const Param& p = first.params[i];
            const bool rest = p.type->kind == TypeKind::Variadic;
            out_ << "---@param " << (rest ? "..." : SignatureText::ParamName(p, i))
                 << (p.defaultText.empty() || rest ? "" : "?") << " " << Type(*p.type, Use::Param);
            if (!p.defaultText.empty() && !rest) out_ << " Default " << Default(p) << ".";
            out_ << "\n";
        }
        if (first.result && first.result->kind != TypeKind::Void)
            out_ << "---@return " << Type(*first.result, Use::Result) << "\n";
        const std::string* selfType = m.isStatic ? nullptr : &t.path;
        for (std::size_t k = 1; k < m.overloads.size(); ++k)
            out_ << "---@overload " << Fun(m.overloads[k], selfType, "") << "\n";
        out_ << "function " << t.path << (m.isStatic ? "." : ":") << m.name << "(";
        for (std::size_t i = 0; i < first.params.size(); ++i) {
            const Param& p = first.params[i];
            out_ << (i ? ", " : "")
                 << (p.type->kind == TypeKind::Variadic ? "..." : SignatureText::ParamName(p, i));
        }
        out_ << ") end\n\n";
    }

    // `fun(self: T, a: A, b?: B): R`; `result` stands in for the overload's own result when given.
    std::string Fun(const Overload& o, const std::string* selfType, const std::string& result) {
        std::string s = "fun(";
        bool any = false;
        if (selfType) s += "self: " + *selfType, any = true;
        for (std::size_t i = 0; i < o.params.size(); ++i) {
            const Param& p = o.params[i];
            s += any ? ", " : "";
            any = true;
            if (p.type->kind == TypeKind::Variadic)
                s += "...: " + Type(*p.type, Use::Param);
            else
                s += SignatureText::ParamName(p, i) + (p.defaultText.empty() ? "" : "?") + ": " +
                     Type(*p.type, Use::Param);
        }
        s += ")";
        if (!result.empty())
            s += ": " + result;
        else if (o.result && o.result->kind != TypeKind::Void)
            s += ": " + Type(*o.result, Use::Result);
        return s;
    }

    void Operator(const std::string& symbol, const Overload& o) {
        static const std::map<std::string, std::string> names = {
            {"+", "add"}, {"-", "sub"}, {"*", "mul"}, {"/", "div"}, {"unary -", "unm"}};
        auto it = names.find(symbol);
        if (it == names.end() || o.params.empty() || o.params[0].type->kind != TypeKind::Self) return;
        out_ << "---@operator " << it->second;
        if (o.params.size() == 2) out_ << "(" << Type(*o.params[1].type, Use::Value) << ")";
        out_ << ": " << Type(*o.result, Use::Value) << "\n";
    }

    std::string Default(const Param& p) { return SignatureText(r_, self_).DefaultOf(p); }

    // The published path of the value type named `name`, or empty.
    std::string PathOf(const std::string& name) const {
        const TypeInfo* v = r_.FindValueType(name);
        return v ? v->path : std::string();
    }

    std::string Type(const TypeRef& t, Use use, Hint hint = Hint::None) {
        switch (t.kind) {
            case TypeKind::Void:
            case TypeKind::Bool:
            case TypeKind::Integer:
            case TypeKind::Number:
            case TypeKind::String:
                return r_.TypeName(t);  // the reference's names are the language server's for these
            case TypeKind::Vector4:
                if (hint == Hint::Color) return "engine.Color";
                return use == Use::Param ? "engine.Vector4|engine.Color" : "engine.Vector4";
            case TypeKind::Self:
                return self_ ? self_->path : "any";
            case TypeKind::List:
                return Wrapped(Type(*t.element, Use::Value, hint)) + "[]";
            case TypeKind::Map:
                return "table<" + Type(*t.key, Use::Value) + ", " + Type(*t.element, Use::Value, hint) + ">";
            case TypeKind::Optional:
                return Optional(Type(*t.element, Use::Value, hint));
            case TypeKind::Variadic:
                return Type(*t.element, use, hint);
            case TypeKind::Function:
                return Callback(t);
            case TypeKind::Object:
            case TypeKind::Asset: {
                const TypeInfo* c = r_.Find(t.type);
                const std::string type = c ? c->path : "userdata";
                return use == Use::Result ? Optional(type) : type;
            }
            case TypeKind::Enum:
                if (const EnumInfo* e = r_.FindEnum(t.type)) return e->path;
                return "integer";
            default: {
                // Value types, and types named as one for the reference ("Rect", "Color").
                const std::string path = PathOf(r_.TypeName(t, hint));
                return path.empty() ? "any" : path;
            }
        }
    }

    // A named callback type becomes an alias (ACTION_STRING); an unnamed one is written out.
    std::string Callback(const TypeRef& t) {
        std::string fun = "fun(";
        for (std::size_t i = 0; i < t.params.size(); ++i)
            fun += (i ? ", " : "") + std::string("arg") + std::to_string(i + 1) + ": " +
                   Type(*t.params[i], Use::Value);
        fun += ")";
        if (t.result && t.result->kind != TypeKind::Void) fun += ": " + Type(*t.result, Use::Value);
        const std::string name = r_.TypeName(t);
        if (name.rfind("function(", 0) == 0) return fun;
        aliases_.emplace(name, fun);
        return name;
    }

    static std::string Wrapped(const std::string& type) {
        return type.find_first_of("|?") == std::string::npos && type.rfind("fun(", 0) != 0 ? type
                                                                                           : "(" + type + ")";
    }
    static std::string Optional(const std::string& type) { return Wrapped(type) + "?"; }

    void Doc(const std::string& text) {
        if (!text.empty()) out_ << "---" << text << "\n";
    }

    const engine::reflect::Registry& r_;
    std::ostream& out_;
    const TypeInfo* self_ = nullptr;
    std::set<std::string> declared_;
    std::map<std::string, std::string> aliases_;
};

}  // namespace

void WriteLuaDefinitions(const engine::reflect::Registry& registry, std::ostream& out) {
    const Published all = PublishedOf(registry);
    Writer w(registry, out);
    w.Header();
    for (const TypeInfo* t : all.classes) w.Class(*t);
    for (const TypeInfo* t : all.valueTypes) w.Class(*t);
    for (const EnumInfo* e : all.enums) w.Enum(*e);
    w.Aliases();
}

}  // namespace apidump
