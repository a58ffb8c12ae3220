// The registry as the scene loader uses it: no scripting runtime linked, members by name, values
// through reflect::Value.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

#include "engine/core/component.h"
#include "engine/reflect/registry.h"

namespace {

using engine::reflect::Registry;
using engine::reflect::Value;

// One type covers what the loader has to set: plain fields, a value behind a getter and setter,
// and a static.
struct Spinner : engine::Component {
    float speed = 1;
    int turns = 0;
    engine::Vector3 axis{0, 1, 0};
    std::string label;
    static inline int made = 0;
    int Turns() const { return turns; }
    // Clamps negative counts to 0, so a test can tell a write that went through the setter from
    // one that hit the field directly: -4 would otherwise be stored as -4.
    void SetTurns(int t) { turns = t < 0 ? 0 : t; }
};

// Both tests on the global registry call this, and either may run first or alone. The Has checks
// make repeated calls harmless, since registering a type a second time throws.
const engine::reflect::TypeInfo& Register() {
    Registry& r = Registry::Global();
    if (!r.Has<engine::Component>()) r.Class<engine::Component>("engine.Component");
    if (!r.Has<Spinner>()) {
        r.Class<Spinner, engine::Component>("Spinner")
            .Field("speed", &Spinner::speed)
            .Field("axis", &Spinner::axis)
            .Field("label", &Spinner::label)
            .Property("turns", &Spinner::Turns, &Spinner::SetTurns)
            .Property("readTurns", &Spinner::Turns)
            .Static("made", &Spinner::made);
    }
    return *r.Find(typeid(Spinner));
}

TEST(Registry, SceneLoaderSetsMembersByNameThroughValues) {
    const auto& type = Register();
    EXPECT_EQ(Registry::Global().FindByName("Spinner"), &type);
    EXPECT_EQ(type.base, Registry::Global().Find(typeid(engine::Component)));
    ASSERT_TRUE(type.make);
    // The object comes back as an owning base pointer. The downcast below is valid because this
    // type's own make built it, and s aliases obj, so later checks see what the setters wrote.
    std::unique_ptr<engine::Object> obj = type.make();
    ASSERT_TRUE(type.cast(obj.get()));
    auto& s = static_cast<Spinner&>(*obj);

    struct Case {
        const char* member;
        Value value;
        bool accepted;
    };
    // The cases run in order on one object, so later rows build on earlier ones. speed becomes
    // 2.5, then 3 from an integer, and the refused string must leave that 3 in place. The
    // conversion is one-way: a float member takes an integer, but the int property refuses 2.5.
    const Case cases[] = {
        {"speed", 2.5, true},
        {"speed", std::int64_t{3}, true},
        {"speed", std::string("x"), false},
        {"axis", engine::Vector3(1, 0, 0), true},
        {"label", std::string("spin"), true},
        {"turns", std::int64_t{-4}, true},
        {"turns", 2.5, false},
    };
    for (const auto& c : cases) {
        const auto* m = type.Find(c.member);
        ASSERT_NE(m, nullptr) << c.member;
        // An empty setValue marks a read-only member, so the test stops here instead of calling
        // it.
        ASSERT_TRUE(m->setValue) << c.member;
        EXPECT_EQ(m->setValue(obj.get(), c.value), c.accepted) << c.member;
    }
    EXPECT_EQ(s.speed, 3.0f);
    EXPECT_EQ(s.axis, engine::Vector3(1, 0, 0));
    EXPECT_EQ(s.label, "spin");
    EXPECT_EQ(s.turns, 0) << "the setter's own rule applies";
    // An int is read back as the 64-bit alternative of Value; std::get would throw if the getter
    // had stored another one.
    EXPECT_EQ(std::get<std::int64_t>(type.Find("turns")->getValue(obj.get())), 0);
    EXPECT_FALSE(type.Find("readTurns")->setValue) << "a property without a setter is read-only";
    EXPECT_TRUE(type.Find("readTurns")->readOnly);
    EXPECT_EQ(type.Find("nope"), nullptr);

    // A static has no instance, so the object argument is null. The 7 stays in Spinner::made for
    // the rest of the process.
    type.Find("made")->setValue(nullptr, std::int64_t{7});
    EXPECT_EQ(Spinner::made, 7);
}

TEST(Registry, RegisteringATypeTwiceIsAnError) {
    // Ensures Spinner is already present even when this test runs alone, so the next call really
    // is the second registration.
    Register();
    EXPECT_THROW(Registry::Global().Class<Spinner>("Spinner"), std::logic_error);
}

}  // namespace

namespace {

using engine::reflect::Defaults;
using engine::reflect::Hint;
using engine::reflect::TypeKind;
using engine::reflect::VarArgs;

enum class Mood { Calm, Angry };
using ACTION_STRING = std::function<void(const std::string&)>;

// Derives from Object directly, not from Component. Held by shared_ptr in Player, it is recorded
// as an Asset, while a Ref to Spinner is recorded as an Object.
struct Mesh : engine::Object {};
// Each member brings a different kind of type for the registry to describe. The methods are
// registered but not called, so only their signatures matter.
struct Player : engine::Component {
    std::vector<engine::Ref<Spinner>> spinners;
    std::shared_ptr<Mesh> mesh;
    engine::Vector4 tint{1, 1, 1, 1};
    Mood mood = Mood::Calm;
    ACTION_STRING onName;
    std::map<std::string, std::string> headers;
    std::optional<int> score;
    unsigned Play(const std::string&, bool) { return 1; }
    void Log(std::string, VarArgs<std::string>) {}
};

// What a generated reference reads off a registration: the kinds and names of every member's and
// parameter's type, the parameter names, defaults as script text, results and doc lines.
TEST(Registry, RecordsTypesSignaturesAndDocLines) {
    // A local registry keeps these registrations apart from the global one, where Spinner may
    // already exist and a second registration would throw.
    Registry r;
    r.Class<engine::Component>("engine.Component");
    r.Class<Spinner, engine::Component>("Spinner");
    r.Enum<Mood>("Mood", {{"Calm", Mood::Calm}, {"Angry", Mood::Angry}});
    // An alias is the same type as the std::function behind it, so its name has to be supplied.
    // Without one, a function type is spelled out by its signature, as checked further down.
    r.NameType<ACTION_STRING>("ACTION_STRING");
    // Doc and Params apply to whatever was registered just before them, so their place in the
    // chain matters: the first Doc belongs to the class, the next to mesh, the last to Play.
    // Defaults fill parameters from the end, so the single false goes to loop.
    auto& player = r.Class<Player, engine::Component>("game.Player")
                       .Doc("The one who plays.")
                       .Field("spinners", &Player::spinners)
                       .Field("mesh", &Player::mesh)
                       .Doc("What it looks like.")
                       .Field("tint", &Player::tint, Hint::Color)
                       .Field("mood", &Player::mood)
                       .Field("onName", &Player::onName)
                       .Field("headers", &Player::headers)
                       .Field("score", &Player::score)
                       .Method("Play", &Player::Play, Defaults(false))
                       .Params({"clip", "loop"})
                       .Doc("Plays a clip.")
                       .Method("Log", &Player::Log)
                       .Params({"format", "args"})
                       .info();
    EXPECT_EQ(player.doc, "The one who plays.");

    // tint is a Vector4 and reads as Color only through its hint, which is why the loop passes the
    // hint along with the type.
    const std::pair<const char*, std::string> names[] = {
        {"spinners", "array of Spinner"}, {"mesh", "Mesh"},     {"tint", "Color"},
        {"mood", "Mood"},                 {"onName", "ACTION_STRING"},
        {"headers", "dictionary of string to string"},           {"score", "integer or nil"},
    };
    for (auto& [member, name] : names) {
        const auto* m = player.Find(member);
        ASSERT_TRUE(m && m->type) << member;
        EXPECT_EQ(r.TypeName(*m->type, m->hint), name) << member;
    }
    EXPECT_EQ(player.Find("spinners")->type->kind, TypeKind::List);
    EXPECT_EQ(player.Find("spinners")->type->element->kind, TypeKind::Object);
    EXPECT_EQ(player.Find("mesh")->type->kind, TypeKind::Asset);
    EXPECT_EQ(player.Find("mesh")->doc, "What it looks like.");

    const auto& play = player.Find("Play")->overloads.at(0);
    ASSERT_EQ(play.params.size(), 2u);
    EXPECT_EQ(play.params[0].name, "clip");
    EXPECT_EQ(r.TypeName(*play.params[0].type), "string");
    EXPECT_EQ(play.params[0].defaultText, "");
    EXPECT_EQ(r.TypeName(*play.params[1].type), "boolean");
    EXPECT_EQ(play.params[1].defaultText, "false");
    EXPECT_EQ(r.TypeName(*play.result), "integer");
    EXPECT_EQ(play.doc, "Plays a clip.");
    // Two parameters less one default leaves one required argument.
    EXPECT_EQ(play.minArgs, 1);
    const auto& log = player.Find("Log")->overloads.at(0);
    EXPECT_EQ(log.params.at(1).type->kind, TypeKind::Variadic);
    EXPECT_EQ(r.TypeName(*log.result), "nil");

    // Names of types without a registration of their own.
    EXPECT_EQ(r.TypeName(engine::reflect::TypeRefOf<std::function<int(float, engine::Vector3)>>()),
              "function(number, Vector3) -> integer");
    EXPECT_EQ(r.TypeName(engine::reflect::TypeRefOf<engine::GameObject*>()), "GameObject")
        << "an unregistered class goes by its own name";

    // The leading Mesh& is the receiver and does not count as a parameter, so two names meet one
    // int and the call throws.
    EXPECT_THROW(r.Class<Mesh>("Mesh").Method("Bad", [](Mesh&, int) {}).Params({"a", "b"}), std::logic_error)
        << "as many names as parameters";
    // Defaults must read as script literals: 0.1f stays 0.1 without the digits of its widened
    // value, quotes inside a string are escaped, and an empty function or reference becomes nil.
    const std::pair<std::string, std::string> defaults[] = {
        {engine::reflect::DefaultText(0.1f), "0.1"},
        {engine::reflect::DefaultText(std::string("say \"hi\"")), R"("say \"hi\"")"},
        {engine::reflect::DefaultText(engine::Vector3(0, 1, 0)), "Vector3(0, 1, 0)"},
        {engine::reflect::DefaultText(ACTION_STRING()), "nil"},
        {engine::reflect::DefaultText(engine::Ref<Spinner>()), "nil"},
    };
    for (auto& [text, expected] : defaults) EXPECT_EQ(text, expected);
}

TEST(Registry, FindsByPathThenByNameAndTheFirstOfANameKeepsIt) {
    struct A : engine::Object {};
    struct B : engine::Object {};
    struct C : engine::Object {};
    Registry r;
    // These references are compared by address after more classes are added, so a record must stay
    // where it is while the registry grows.
    const auto& a = r.Class<A>("engine.Thing").info();
    const auto& b = r.Class<B>("game.Thing").info();
    const auto& c = r.Class<C>("Thing2").info();
    EXPECT_EQ(r.FindByName("engine.Thing"), &a);
    EXPECT_EQ(r.FindByName("game.Thing"), &b);
    // No class has the bare path Thing, so the lookup falls back to the last part of the path.
    // Both A and B match there, and A wins because it was registered first.
    EXPECT_EQ(r.FindByName("Thing"), &a);
    EXPECT_EQ(r.FindByName("Thing2"), &c);
    EXPECT_EQ(r.FindByName("Nope"), nullptr);
}

// Once scripts have built a class's member tables, a member added later would never be seen.
TEST(Registry, RegisteringAMemberOfAPublishedClassIsAnErrorNamingIt) {
    struct Late : engine::Object {
        int a = 0, b = 0;
    };
    Registry r;
    // The builder is kept so that it can be used again after the class is published.
    auto builder = r.Class<Late>("game.Late");
    builder.Field("a", &Late::a);
    builder.info().MarkPublished();
    try {
        builder.Field("b", &Late::b);
        // Reached only if Field did not throw. The failure is recorded without ending the test, so
        // the checks below still run.
        ADD_FAILURE() << "registered";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("game.Late.b"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("published"), std::string::npos) << e.what();
    }
    // The refused member must leave no trace, so the check has to come before anything is stored.
    EXPECT_EQ(builder.info().Find("b"), nullptr);
    EXPECT_THROW(builder.Method("M", [](Late&) {}), std::logic_error);
    EXPECT_NO_THROW(builder.Doc("docs may still be added"));
}

}  // namespace
