// Every engine class scripts can reach is described for the reference: a doc line for the class and for
// each member, and a name for each parameter.
#include "engine/reflect/registry.h"
#include "script_fixture.h"

namespace {

using engine::reflect::MemberKind;

// Walks the global reflection registry, which the fixture's constructor has the bindings
// registered for, and reports missing descriptions. The checks are EXPECTs, so one run lists the
// gaps of all classes together, each with the path of its class or member.
TEST_F(ScriptTest, EveryEngineMemberHasADocLineAndNamedParameters) {
    const auto& r = engine::reflect::Registry::Global();
    auto paramsNamed = [](const engine::reflect::Overload& o, const std::string& where) {
        for (const auto& p : o.params) EXPECT_FALSE(p.name.empty()) << where << " has an unnamed parameter";
    };
    for (const auto& t : r.types()) {
        if (t->path.rfind("engine.", 0) != 0) continue;
        EXPECT_FALSE(t->doc.empty()) << t->path;
        for (const auto& c : t->constructors) paramsNamed(c, t->path + " constructor");
        for (const auto& m : t->members) {
            const std::string where = t->path + "." + m->name;
            if (m->kind == MemberKind::Value) {
                EXPECT_FALSE(m->doc.empty()) << where;
                continue;
            }
            // A member that is not a plain value keeps its doc on its overloads. The first one's
            // doc stands for the member, while parameter names are checked on all of them.
            EXPECT_FALSE(m->overloads.front().doc.empty()) << where;
            for (const auto& o : m->overloads) paramsNamed(o, where);
        }
    }
    for (const auto& e : r.enums()) {
        if (e->path.rfind("engine.", 0) == 0) {
            EXPECT_FALSE(e->doc.empty()) << e->path;
        }
    }
    // Value types are not filtered by path, and just the parameter names of their methods are
    // checked.
    for (const auto& v : r.valueTypes())
        for (const auto& m : v->members)
            if (m->kind == MemberKind::Method)
                for (const auto& o : m->overloads) paramsNamed(o, v->path + "." + m->name);
}

}  // namespace
