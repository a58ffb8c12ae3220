// Values beyond plain members: any host object, records, callbacks known by the function they came
// from, interfaces of engine objects, objects a getter makes, enumerations both ways, and members of
// classes that are not prebuilt, found by name on first use.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/lua/bind.h"
#include "engine/lua/function.h"
#include "engine/reflect/any.h"
#include "lua_fixture.h"

namespace {

using engine::reflect::Any;
using vok_test::Counter;

// A record passed as a Lua table. The default weight of 1 is deliberately not zero in effect: it
// lets a test tell a field that kept its default from one that was merely cleared.
struct Tag {
    std::string name;
    engine::Ref<engine::Object> obj;
    int weight = 1;
};

// An interface that engine objects implement, without being one.
struct Speaker {
    virtual ~Speaker() = default;
    virtual std::string Say() const = 0;
};
// With two base classes, the Speaker part can lie at another address than the Object part, so
// handing a Parrot over as Speaker* needs a pointer conversion and not a reinterpretation.
struct Parrot : engine::Object, Speaker {
    std::string Say() const override { return "hello"; }
};

// The target of the scripts in these tests. The listeners are kept as bare addresses to be
// compared, never called or dereferenced, and speaker does not own what it points to.
struct Hub : engine::Object {
    Any held;
    std::vector<Tag> tags;
    std::vector<const void*> listeners;
    Speaker* speaker = nullptr;
};

}  // namespace

// A specialisation has to be declared in a namespace that encloses the template, so the unnamed
// namespace is closed around it. It also has to precede the registration below, which uses Tag as
// a record.
template <>
struct engine::reflect::IsRecord<Tag> : std::true_type {};

namespace {

void RegisterHostValueTypes() {
    using namespace engine;
    // The registry lasts for the whole process, while the fixture is built anew for each test. Hub
    // is registered last, so finding it means the types above it are registered too.
    if (reflect::Registry::Global().Has<Hub>()) return;
    reflect::Registry::Global()
        .Record<Tag>("Tag")
        .Field("name", &Tag::name)
        .Field("obj", &Tag::obj)
        .Field("weight", &Tag::weight);
    lua::Class<Speaker>("Speaker").Method("Say", &Speaker::Say);
    // Naming the interface here is what lets a Parrot be accepted where a Speaker is expected;
    // inheriting from it in C++ is not visible to the binding by itself.
    lua::Class<Parrot, Object>("Parrot").Implements<Speaker>();
    lua::Class<Hub, Object>("Hub")
        .Constructor<>()
        .Field("held", &Hub::held)
        .Field("tags", &Hub::tags)
        .Method("Listen",
                [](Hub& h, const reflect::Identified<std::function<void()>>& f) {
                    // Only the identity is stored and the callable is dropped, so the test can
                    // compare functions without keeping them alive.
                    h.listeners.push_back(f.identity);
                })
        .Property(
            "speaker", [](Hub& h) { return h.speaker; }, [](Hub& h, Speaker* s) { h.speaker = s; })
        .Property("fresh", [](Hub&) { return std::make_unique<Counter>(); })
        .Static("Hello", [] { return std::string("hi"); });
}

class HostValues : public LuaTest {
protected:
    // The base constructor has already created the environment at this point, so in the first of
    // these tests the classes are registered after the environment exists and must still be found
    // by scripts.
    HostValues() { RegisterHostValueTypes(); }
    // Fetches the C++ object behind the script's global hub. The pop keeps the stack balanced for
    // the check at the end of the test, and the pointer stays good only while the script's value
    // does.
    Hub* GlobalHub() {
        lua_getglobal(L, "hub");
        Hub* hub = engine::lua::Stack<Hub*>::Get(L, -1);
        lua_pop(L, 1);
        return hub;
    }
};

TEST_F(HostValues, AnyHostObjectKeepsItsKindAndHoldsObjectsByWeakHandle) {
    Counter kept;
    SetGlobal("kept", &kept);
    // Lua treats 3 and 3.0 as equal, so math.type is compared as well to prove that an integer did
    // not come back as a float. For values that are not numbers it gives nil on both sides. The
    // colour is checked by metatable, which tells its type apart from another with equal
    // components.
    Run(R"lua(
        hub = Hub()
        for _, v in ipairs({true, 3, 2.5, "key", engine.Vector3(1, 2, 3), kept}) do
            hub.held = v
            assert(hub.held == v and math.type(hub.held) == math.type(v), tostring(v))
        end
        hub.held = engine.Color(1, 0, 0, 1)
        assert(getmetatable(hub.held) == getmetatable(engine.Color(0, 0, 0, 0)), "a colour stays a colour")
        hub.held = nil
        assert(hub.held == nil)
        hub.held = kept
    )lua");
    for (const char* bad : {"hub.held = {}", "hub.held = print"})
        EXPECT_NE(ErrorOf(bad).find("invalid value for Hub.held!"), std::string::npos) << bad;

    Hub* hub = GlobalHub();
    ASSERT_NE(hub, nullptr);
    // The script stored kept before the two refused assignments, so this also shows that a refused
    // value leaves the old one in place.
    EXPECT_EQ(hub->held.object(), &kept);
    {
        Counter gone;
        // The inner scope destroys the Counter right after this line, while hub->held still refers
        // to it.
        hub->held = Any(&gone);
    }
    // Gone, it is a destroyed object, not nothing, and it dangles nowhere.
    EXPECT_TRUE(hub->held.IsObject());
    EXPECT_EQ(hub->held.object(), nullptr);
    // Lua never calls __eq to compare an object with nil, so this passes only if the getter hands
    // over a real nil.
    Run("assert(hub.held == nil)");

    // A callback of any host object (ACTION_SYSOBJECT) hands each kind over as it is.
    Run("function got(x) seen = x end");
    auto got = env->GetFunction<void(const Any&)>("got");
    got(Any(7));
    Run("assert(seen == 7 and math.type(seen) == 'integer')");
    got(Any("text"));
    Run("assert(seen == 'text')");
    got(Any(&kept));
    Run("assert(seen == kept)");
}

TEST_F(HostValues, RecordsCrossAsTablesOfTheirFields) {
    Counter target;
    SetGlobal("target", &target);
    Run(R"lua(
        hub = Hub()
        hub.tags = {{name = "a", obj = target, weight = 5}, {name = "b"}}
        local t = hub.tags
        assert(#t == 2 and t[1].name == "a" and t[1].obj == target and t[1].weight == 5)
        assert(t[2].obj == nil and t[2].weight == 1, "a field left out keeps its default")
        local fresh = Tag()
        assert(fresh.name == "" and fresh.weight == 1)
    )lua");
    // The wrong type sits two levels down, inside a record inside a list, yet the message names
    // the member that was assigned.
    EXPECT_NE(ErrorOf("hub.tags = {{name = 3}}").find("invalid value for Hub.tags!"), std::string::npos);
    EXPECT_NE(ErrorOf("Tag(1)").find("invalid arguments to Tag constructor!"), std::string::npos);
}

TEST_F(HostValues, TheSameFunctionHandedTwiceHasOneIdentity) {
    Run(R"lua(
        hub = Hub()
        local f = function() end
        hub:Listen(f)
        hub:Listen(f)
        hub:Listen(function() end)
    )lua");
    Hub* hub = GlobalHub();
    // This must stop the test on failure, because the checks below index up to element 2.
    ASSERT_EQ(hub->listeners.size(), 3u);
    // Two null identities would also compare equal, so the next check means something only once
    // this one holds.
    EXPECT_NE(hub->listeners[0], nullptr);
    EXPECT_EQ(hub->listeners[0], hub->listeners[1]);
    // The third function comes from a separate expression while f is still in scope, so the two
    // exist side by side and must differ.
    EXPECT_NE(hub->listeners[0], hub->listeners[2]);
}

TEST_F(HostValues, InterfaceMembersReachTheObjectsThatImplementIt) {
    Parrot parrot;
    Counter counter;
    SetGlobal("parrot", &parrot);
    SetGlobal("counter", &counter);
    Run(R"lua(
        assert(parrot:Say() == "hello" and Speaker.Say(parrot) == "hello")
        hub = Hub()
        hub.speaker = parrot
        assert(hub.speaker == parrot, "one value per object, through the interface too")
    )lua");
    // Counter is an engine object as well, but it does not implement the interface, so being some
    // known object is not enough.
    EXPECT_NE(ErrorOf("Speaker.Say(counter)").find("invalid arguments to Speaker.Say!"), std::string::npos);
    EXPECT_NE(ErrorOf("hub.speaker = counter").find("invalid value for Hub.speaker!"), std::string::npos);
}

TEST_F(HostValues, AnObjectAGetterMakesBelongsToTheScript) {
    const int before = Counter::alive;
    // The getter returns a unique_ptr, which passes ownership to the Lua value. Every read of
    // fresh makes another Counter, so the script reads it once and keeps the result in a global.
    Run("made = Hub().fresh; assert(made.Value == 0)");
    EXPECT_EQ(Counter::alive, before + 1);
    Run("made = nil; collectgarbage(); collectgarbage()");
    EXPECT_EQ(Counter::alive, before);
}

TEST_F(HostValues, EnumerationsReadByNameAndByNumber) {
    // The table works in both directions: Run gives 3 and 3 gives "Run". No enumerator has the
    // value 1, so that entry is nil.
    Run(R"lua(
        assert(Mode.Run == 3 and Mode[3] == "Run" and Mode[Mode.Idle] == "Idle")
        assert(Mode[1] == nil)
    )lua");
}

// A class that is not prebuilt finds each member by name on its first use and keeps it; a name that
// is no member stays unknown, and costs a look-up each time.
TEST_F(HostValues, MembersOfAClassThatIsNotPrebuiltResolveByNameOnFirstUse) {
    Run(R"lua(
        assert(rawget(Hub, "Hello") == nil, "nothing before the first use")
        assert(Hub.Hello() == "hi")
        assert(rawget(Hub, "Hello") ~= nil, "kept once found")
        local hub = Hub()
        hub.held = 1
        assert(hub.held == 1 and hub.NoSuch == nil and Hub.NoSuch == nil)
        assert(rawget(Hub, "NoSuch") == nil, "a miss is not kept")
        assert(Hub.Listen ~= nil, "an instance method through the class table")
    )lua");
    // Reading an unknown name gives nil, but assigning to one raises an error that names it, so a
    // misspelt member does not pass unnoticed.
    EXPECT_NE(ErrorOf("Hub().NoSuch = 1").find("NoSuch"), std::string::npos);
}

}  // namespace
