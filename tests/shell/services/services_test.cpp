// The services' two lifetime rules: a handle to an object held through an interface reads as null
// once the object is gone, and services that are gone are never current.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>

#include "engine/core/behaviour.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "shell/services/interface_ref.h"
#include "tests/shell/services/test_services.h"

namespace {

class Greeter {
public:
    virtual ~Greeter() = default;
    virtual int Greet() = 0;
};

class GreeterComponent : public engine::Behaviour, public Greeter {
public:
    int Greet() override { return 7; }
};

class PlainGreeter : public Greeter {
public:
    int Greet() override { return 1; }
};

TEST(InterfaceRef, FollowsTheComponentThroughItsInterfaceAndReadsNullOnceItIsDestroyed) {
    engine::Engine e;
    e.CreateScene("Start");
    auto* go = engine::GameObject::Create("Boot");
    auto* component = go->AddComponent<GreeterComponent>();
    InterfaceRef<Greeter> ref = component;
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->Greet(), 7);
    EXPECT_EQ(ref.object(), component);

    e.DestroyImmediate(component);
    EXPECT_FALSE(ref);
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_EQ(ref.object(), nullptr);

    EXPECT_FALSE(InterfaceRef<Greeter>(nullptr));
    PlainGreeter plain;  // no engine object: nothing a handle could follow
    EXPECT_THROW(InterfaceRef<Greeter>{&plain}, std::invalid_argument);
}

TEST(ShellServices, TheLastPublishedIsCurrentAndNoneThatIsGoneEverIs) {
    EXPECT_EQ(ShellServices::Current(), nullptr);
    auto first = std::make_unique<TestServices>();
    std::optional<TestServices> second;
    second.emplace();
    EXPECT_EQ(ShellServices::Current(), &*second);
    EXPECT_NE(first->Serial(), second->Serial());

    first.reset();  // not current: nothing changes
    EXPECT_EQ(ShellServices::Current(), &*second);
    std::uint64_t before = second->Serial();
    second.reset();
    EXPECT_EQ(ShellServices::Current(), nullptr);
    second.emplace();  // the same storage again, yet other services
    EXPECT_NE(second->Serial(), before);
}

}  // namespace
