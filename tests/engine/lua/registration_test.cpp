// What the binding publishes and what the registry describes stay one: members cannot be added once a
// class's tables are built, and every member a value type offers scripts is described.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/lua/bind.h"
#include "engine/lua/values.h"
#include "lua_fixture.h"

namespace {

struct Late : engine::Object {
    int a = 1, b = 2;
};
struct LateChild : Late {};

TEST_F(LuaTest, RegisteringAMemberAfterScriptsUsedTheClassIsAnError) {
    auto late = engine::lua::Class<Late>("tests.Late").Field("a", &Late::a);
    engine::lua::Class<LateChild, Late>("tests.LateChild");
    env->Publish();
    // Publishing the stub alone builds nothing: members may still come.
    EXPECT_NO_THROW(late.Method("Twice", [](Late& l) { return 2 * l.a; }));
    Run("local c = tests.LateChild()");  // the child's tables take the base's members
    try {
        late.Field("b", &Late::b);
        ADD_FAILURE() << "registered after publishing";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("tests.Late.b"), std::string::npos) << e.what();
    }
    // What scripts see is what was registered in time.
    Run("local c = tests.LateChild(); assert(c:Twice() == 2 and c.a == 1 and c.b == nil)");
}

// Members of the kinds level components carry (an asset, a list of component references) work for
// scripts as they do for files: read as objects, assigned as lists, an asset cleared with nil.
struct Shape : engine::Object {};
struct Collider : engine::Component {};
struct Level : engine::Component {
    std::shared_ptr<Shape> shape = std::make_shared<Shape>();
    std::vector<engine::Ref<Collider>> checkBoxes;
};

TEST_F(LuaTest, AssetAndReferenceListMembersReachScripts) {
    engine::lua::Class<Collider, engine::Component>("tests.Collider");
    engine::lua::Class<Level, engine::Component>("tests.Level")
        .Field("shape", &Level::shape)
        .Field("checkBoxes", &Level::checkBoxes);
    auto* go = engine::GameObject::Create("L");
    auto* level = go->AddComponent<Level>();
    auto* a = go->AddComponent<Collider>();
    auto* b = go->AddComponent<Collider>();
    SetGlobal("level", level);
    SetGlobal("a", a);
    SetGlobal("b", b);
    Run(R"(
        assert(level.shape ~= nil, "an asset reads as its object")
        level.checkBoxes = {b, a}
        assert(#level.checkBoxes == 2 and level.checkBoxes[1] == b)
        level.shape = nil)");
    EXPECT_EQ(level->shape, nullptr);
    ASSERT_EQ(level->checkBoxes.size(), 2u);
    EXPECT_EQ(level->checkBoxes[1].Get(), a);
    EXPECT_NE(ErrorOf("level.checkBoxes = {level}"), "") << "a list of the wrong class is refused";
}

std::set<std::string> Names(const std::vector<std::string>& v) {
    return {v.begin(), v.end()};
}

// The members of a value type description, by the kind of member the binding would offer.
struct Described {
    std::set<std::string> fields, readOnly, writable, methods, statics, constants;
};
Described DescribedMembers(const engine::reflect::TypeInfo& t) {
    Described d;
    for (const auto& m : t.members) {
        using engine::reflect::MemberKind;
        if (m->kind == MemberKind::Operator) continue;
        if (m->kind == MemberKind::Method) {
            (m->isStatic ? d.statics : d.methods).insert(m->name);
        } else if (m->isStatic) {
            d.constants.insert(m->name);
        } else if (!m->isProperty) {
            d.fields.insert(m->name);
        } else {
            (m->readOnly ? d.readOnly : d.writable).insert(m->name);
        }
    }
    return d;
}

// The keys of the table at the top of the stack, popped.
std::set<std::string> PopKeys(lua_State* L) {
    std::set<std::string> keys;
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        lua_pop(L, 1);
        if (lua_type(L, -1) == LUA_TSTRING) keys.insert(lua_tostring(L, -1));
    }
    lua_pop(L, 1);
    return keys;
}

TEST_F(LuaTest, EveryMemberOfAValueTypeIsDescribedAndNothingElse) {
    const auto& registry = engine::reflect::Registry::Global();
    for (int k = 0; k < static_cast<int>(engine::lua::ValueKind::Count); ++k) {
        const auto kind = static_cast<engine::lua::ValueKind>(k);
        const engine::lua::ValueSurface surface = engine::lua::SurfaceOf(kind);
        SCOPED_TRACE(surface.name);

        // The surface is what Lua holds: the type's table and the values' method table.
        lua_getglobal(L, "engine");
        lua_getfield(L, -1, surface.name.c_str());
        lua_remove(L, -2);
        lua_pushvalue(L, -1);
        EXPECT_EQ(PopKeys(L), Names(surface.statics));
        for (const auto& c : surface.constants) {
            lua_getfield(L, -1, c.c_str());
            EXPECT_FALSE(lua_isnil(L, -1)) << c;
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        engine::lua::PushValue(L, kind);
        ASSERT_TRUE(lua_getmetatable(L, -1));
        lua_getfield(L, -1, "__index");
        ASSERT_TRUE(lua_getupvalue(L, -1, 1));
        EXPECT_EQ(PopKeys(L), Names(surface.methods));
        lua_pop(L, 3);

        const auto* type = registry.FindValueType("engine." + surface.name);
        ASSERT_TRUE(type) << "no description";
        const Described d = DescribedMembers(*type);
        EXPECT_EQ(d.fields, Names(surface.fields));
        std::set<std::string> ro, rw;
        for (const auto& [name, writable] : surface.properties) (writable ? rw : ro).insert(name);
        EXPECT_EQ(d.readOnly, ro);
        EXPECT_EQ(d.writable, rw);
        EXPECT_EQ(d.methods, Names(surface.methods));
        EXPECT_EQ(d.statics, Names(surface.statics));
        EXPECT_EQ(d.constants, Names(surface.constants));
        EXPECT_FALSE(type->constructors.empty());
    }
}

}  // namespace
