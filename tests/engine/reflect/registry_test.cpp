// The registry as the scene loader uses it: no scripting runtime linked, members by name, values
// through reflect::Value.
#include <gtest/gtest.h>

#include "engine/core/component.h"
#include "engine/reflect/registry.h"

namespace {

using engine::reflect::Registry;
using engine::reflect::Value;

struct Spinner : engine::Component {
    float speed = 1;
    int turns = 0;
    engine::Vector3 axis{0, 1, 0};
    std::string label;
    static inline int made = 0;
    int Turns() const { return turns; }
    void SetTurns(int t) { turns = t < 0 ? 0 : t; }
};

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
    std::unique_ptr<engine::Object> obj = type.make();
    ASSERT_TRUE(type.cast(obj.get()));
    auto& s = static_cast<Spinner&>(*obj);

    struct Case {
        const char* member;
        Value value;
        bool accepted;
    };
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
        ASSERT_TRUE(m->setValue) << c.member;
        EXPECT_EQ(m->setValue(obj.get(), c.value), c.accepted) << c.member;
    }
    EXPECT_EQ(s.speed, 3.0f);
    EXPECT_EQ(s.axis, engine::Vector3(1, 0, 0));
    EXPECT_EQ(s.label, "spin");
    EXPECT_EQ(s.turns, 0) << "the setter's own rule applies";
    EXPECT_EQ(std::get<std::int64_t>(type.Find("turns")->getValue(obj.get())), 0);
    EXPECT_FALSE(type.Find("readTurns")->setValue) << "a property without a setter is read-only";
    EXPECT_TRUE(type.Find("readTurns")->readOnly);
    EXPECT_EQ(type.Find("nope"), nullptr);

    type.Find("made")->setValue(nullptr, std::int64_t{7});
    EXPECT_EQ(Spinner::made, 7);
}

TEST(Registry, RegisteringATypeTwiceIsAnError) {
    Register();
    EXPECT_THROW(Registry::Global().Class<Spinner>("Spinner"), std::logic_error);
}

}  // namespace
