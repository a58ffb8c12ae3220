// Scene and prefab files: a good file builds with every field and reference in place before Awake, and a
// bad one names the file, the object and the field, leaving the scene as it was.
#include <gtest/gtest.h>

#include <map>

#include "engine/catalog/catalog_file.h"
#include "engine/catalog/object_tree.h"
#include "engine/core/engine.h"
#include "engine/reflect/registry.h"
#include "tests/engine/catalog/test_components.h"

using engine::catalog::CatalogError;
using engine::catalog::ObjectTree;
using testing_catalog::Spinner;
using testing_catalog::TestTypes;

namespace {

// Wraps the text's bytes, without copying them, for ObjectTree::Parse and gives them a fixed file
// name. Expected messages below start with that name, so changing it here breaks those cases.
// Scene files parsed through this helper report the same prefabs/ path.
std::shared_ptr<const ObjectTree> Parse(const std::string& json,
                                        ObjectTree::Kind kind = ObjectTree::Kind::Prefab) {
    return ObjectTree::Parse({reinterpret_cast<const std::uint8_t*>(json.data()), json.size()},
                             "prefabs/t.json", kind);
}

// GoogleTest makes a new fixture for each TEST_F, so each test begins with its own engine and its
// own "Main" scene. Tables of cases inside one test share that scene, which is why they compare
// root counts before and after instead of expecting a fixed number.
struct ObjectTreeFile : ::testing::Test {
    engine::Engine engine;
    // Member initialisers run in declaration order, so engine has to stay declared above scene.
    engine::Scene* scene = engine.CreateScene("Main");
    std::shared_ptr<engine::TextAsset> note =
        std::make_shared<engine::TextAsset>("note", std::vector<std::uint8_t>{'h', 'i'});
    // Knows one address and returns null for all others, which Build reports as an asset that is
    // not loaded. It hands out the fixture's own note, so tests can compare the pointer a field
    // received with note itself.
    ObjectTree::AssetLookup assets = [this](std::string_view a) -> std::shared_ptr<engine::Object> {
        if (a == "text/note") return note;
        return nullptr;
    };
};

// The two Spinners refer to each other: "spin" names the child, which comes later in the file, and
// the child names "spin". No single pass that creates and fills objects in file order could
// resolve both, so the objects and components must exist before references are set. The child
// leaves out the tag and is inactive, which covers the default tag and the component that does not
// wake.
const char* kGood = R"({
  "root": {
    "id": "root", "name": "Root", "layer": 3, "tag": "Player", "position": [1, 2, 3], "euler": [0, 90, 0],
    "components": [
      { "type": "Spinner", "id": "spin", "fields": {
          "speed": 2.5, "turns": 3, "loud": true, "label": "hello", "axis": [1, 0, 0],
          "tilt": {"euler": [90, 0, 0]},
          "target": {"ref": "child"}, "partner": {"ref": "child", "component": "Spinner"},
          "pivot": {"ref": "child"}, "note": {"asset": "text/note"},
          "friends": [{"ref": "child"}, {"ref": "root"}, null] } }
    ],
    "children": [
      { "id": "child", "name": "Child", "active": false,
        "components": [ { "type": "Spinner", "fields": { "partner": {"ref": "spin"} } } ] }
    ]
  }
})";

TEST_F(ObjectTreeFile, BuildsFieldsAndReferencesBeforeAwake) {
    auto tree = Parse(kGood);
    // The addresses are known from parsing alone, so a caller can learn which assets a file needs
    // before it calls Build.
    EXPECT_EQ(tree->addresses(), std::vector<std::string>{"text/note"});
    auto roots = tree->Build(scene, nullptr, TestTypes(), assets);
    ASSERT_EQ(roots.size(), 1u);
    engine::GameObject* root = roots[0];
    engine::GameObject* child = root->transform()->GetChild(0)->gameObject();
    auto* s = root->GetComponent<Spinner>();
    auto* cs = child->GetComponent<Spinner>();
    // An ASSERT, because the checks below dereference both pointers.
    ASSERT_TRUE(s && cs);
    EXPECT_EQ(root->layer(), 3);
    EXPECT_EQ(root->tag, "Player");
    EXPECT_EQ(child->tag, "");
    EXPECT_EQ(root->transform()->localPosition(), engine::Vector3(1, 2, 3));
    EXPECT_FLOAT_EQ(s->speed, 2.5f);
    EXPECT_EQ(s->turns, 3);
    EXPECT_TRUE(s->loud);
    EXPECT_EQ(s->label, "hello");
    // target, partner and pivot all name "child", and each gets something different: the
    // GameObject, its Spinner, and its Transform. The field decides what a plain object reference
    // turns into, and partner also names the component it wants.
    EXPECT_EQ(s->target.Get(), child);
    EXPECT_EQ(s->partner.Get(), cs);
    EXPECT_EQ(s->pivot.Get(), child->transform());
    EXPECT_EQ(s->note, note);
    // A null entry keeps its place as an empty reference and is not dropped, so the list holds
    // three entries and index 2 is valid.
    ASSERT_EQ(s->friends.size(), 3u);
    EXPECT_EQ(s->friends[1].Get(), root);
    EXPECT_FALSE(s->friends[2]);
    EXPECT_EQ(cs->partner.Get(), s);  // a reference by component id
    // Awake of the active root saw its fields; the inactive child has not woken.
    EXPECT_FLOAT_EQ(s->speedAtAwake, 2.5f);
    // The child follows the root's components in the file, so a target already set in Awake means
    // references were resolved before any component woke.
    EXPECT_TRUE(s->targetAtAwake);
    // The child was still fully built: its partner was checked above although its Awake has not
    // run.
    EXPECT_FALSE(cs->awoken());
    EXPECT_FALSE(child->activeSelf());
}

// Every file here is well formed and fails in Build, since its fault depends on the types, the
// ids, the layers or the loaded assets. Parse is called outside the try block, so a case that
// already fails in parsing would end the whole test. Such cases belong in
// MalformedFilesFailWhileParsing.
TEST_F(ObjectTreeFile, BadFilesNameFileObjectAndField) {
    struct Case {
        const char* json;
        // Matched as a substring of the message. Some cases spell it out from the file name on,
        // others only from the field, and the one that points partner at a Marker stops after the
        // field name, leaving the wording of the reason open.
        const char* expected;
    };
    // Objects are named by their path from the root, so a child C of R is "R/C". The numeric cases
    // sit just past a limit as well as far beyond it: 1e39 exceeds the largest float, about
    // 3.4e38, and -9.3e18 is below the lowest signed 64-bit integer, about -9.22e18. Converting
    // such values unchecked would be undefined behaviour in C++.
    const Case cases[] = {
        {R"({"root": {"name": "R", "components": [{"type": "Nope"}]}})",
         R"(prefabs/t.json: object "R": component "Nope": no component type of that name)"},
        {R"({"root": {"name": "R", "components": [{"type": "Spinner", "fields": {"sped": 1}}]}})",
         R"(prefabs/t.json: object "R": component "Spinner": field "sped": no such field)"},
        {R"({"root": {"name": "R", "children": [{"name": "C", "components": [{"type": "Spinner", "fields": {"speed": "fast"}}]}]}})",
         R"(prefabs/t.json: object "R/C": component "Spinner": field "speed": expected a number)"},
        {R"({"root": {"name": "R", "components": [{"type": "Spinner", "fields": {"turns": 1.5}}]}})",
         R"(field "turns": expected a whole number)"},
        {R"({"root": {"name": "R", "components": [{"type": "Spinner", "fields": {"axis": [1, 2]}}]}})",
         R"(field "axis": expected a list of 3 numbers)"},
        {R"({"root": {"name": "R", "components": [{"type": "Spinner", "fields": {"target": {"ref": "ghost"}}}]}})",
         R"(object "R": component "Spinner": field "target": reference "ghost" names nothing in this file)"},
        {R"({"root": {"id": "r", "name": "R", "components": [{"type": "Spinner", "fields": {"partner": {"ref": "r", "component": "Marker"}}}]}})",
         R"(field "partner": object "R" has no Marker component)"},
        {R"({"root": {"id": "r", "name": "R", "components": [{"type": "Marker"}, {"type": "Spinner", "fields": {"partner": {"ref": "r", "component": "Marker"}}}]}})",
         R"(object "R": component "Spinner": field "partner": )"},
        {R"({"root": {"name": "R", "components": [{"type": "Spinner", "fields": {"note": {"asset": "text/missing"}}}]}})",
         R"(field "note": asset "text/missing" is not loaded)"},
        {R"({"root": {"name": "R", "components": [{"type": "Spinner", "fields": {"note": {"ref": "x"}}}]}})",
         R"(field "note": expected an asset)"},
        // Values that are not objects where a reference or an asset is due.
        {R"({"root": {"name": "R", "components": [{"type": "Spinner", "fields": {"note": 3}}]}})",
         R"(field "note": expected an asset)"},
        {R"({"root": {"name": "R", "components": [{"type": "Spinner", "fields": {"target": "R"}}]}})",
         R"(field "target": expected a reference)"},
        {R"({"root": {"name": "R", "components": [{"type": "Spinner", "fields": {"friends": [[]]}}]}})",
         R"(field "friends": expected a reference)"},
        // Numbers past what the field's type holds.
        {R"({"root": {"name": "R", "components": [{"type": "Spinner", "fields": {"turns": 1e300}}]}})",
         R"(field "turns": expected a whole number)"},
        {R"({"root": {"name": "R", "components": [{"type": "Spinner", "fields": {"turns": -9.3e18}}]}})",
         R"(field "turns": expected a whole number)"},
        {R"({"root": {"name": "R", "components": [{"type": "Spinner", "fields": {"speed": 1e39}}]}})",
         R"(field "speed": numbers must be within the range of a float)"},
        {R"({"root": {"name": "R", "components": [{"type": "Spinner", "fields": {"axis": [0, -1e300, 0]}}]}})",
         R"(field "axis": numbers must be within the range of a float)"},
        {R"({"root": {"name": "R", "layer": "NoSuchLayer"}})",
         R"(prefabs/t.json: object "R": no layer named "NoSuchLayer")"},
        {R"({"root": {"id": "a", "name": "R", "children": [{"id": "a", "name": "C"}]}})",
         R"(object "R/C": id "a" is used twice)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto tree = Parse(c.json);
        // Taken anew for each case, so something left behind by one case is not blamed on the
        // next.
        std::size_t before = scene->GetRootGameObjects().size();
        try {
            tree->Build(scene, nullptr, TestTypes(), assets);
            // Reached only when Build returns normally; without it a bad file that builds would
            // pass unnoticed.
            ADD_FAILURE() << "built";
        } catch (const CatalogError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
        // Running a frame before counting means the check sees the scene after any work left for
        // the next step, not just at the moment the exception arrives.
        engine.Step(0.016f);
        EXPECT_EQ(scene->GetRootGameObjects().size(), before);  // nothing stays behind
    }
}

// Asset fields, lists of component references (by object or by component id), lists of assets and of
// values all come from the member types the registry records; a wrong one fails before anything is built.
TEST_F(ObjectTreeFile, AssetAndListFieldsFollowTheRegisteredMemberTypes) {
    // The level's references point at boxes that come later in the file. Object A is reached by
    // its object id, while B has no id of its own and is reached only through its component's id
    // "boxB".
    auto tree = Parse(R"({"root": {"name": "Level", "components": [
        {"type": "Level", "fields": {
            "shape": {"asset": "text/note"},
            "checkBoxes": [{"ref": "a"}, {"ref": "boxB"}, null],
            "notes": [{"asset": "text/note"}, null],
            "weights": [1, 2.5], "names": ["x", "y"]}}],
        "children": [
          {"id": "a", "name": "A", "components": [{"type": "Box", "fields": {"size": [2, 2, 2]}}]},
          {"name": "B", "components": [{"type": "Box", "id": "boxB"}]}]}})");
    auto roots = tree->Build(scene, nullptr, TestTypes(), assets);
    auto* level = roots.at(0)->GetComponent<testing_catalog::Level>();
    ASSERT_TRUE(level);
    auto* a = roots[0]->transform()->GetChild(0)->gameObject()->GetComponent<testing_catalog::Box>();
    auto* b = roots[0]->transform()->GetChild(1)->gameObject()->GetComponent<testing_catalog::Box>();
    EXPECT_EQ(level->shape, note);
    ASSERT_EQ(level->checkBoxes.size(), 3u);
    EXPECT_EQ(level->checkBoxes[0].Get(), a) << "an object reference picks the object's Box";
    EXPECT_EQ(level->checkBoxes[1].Get(), b);
    EXPECT_FALSE(level->checkBoxes[2]);
    // A count of one for a list of three shows that the whole list is put together first and then
    // handed over in a single call, not entry by entry.
    EXPECT_EQ(level->boxesSetCount, 1) << "a property is set through its setter";
    ASSERT_EQ(level->notes.size(), 2u);
    EXPECT_EQ(level->notes[0], note);
    EXPECT_EQ(level->weights, (std::vector<float>{1, 2.5f}));
    EXPECT_EQ(level->names, (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(a->size, engine::Vector3(2, 2, 2));

    // A plain Object that can be found but is not a text asset. It separates the "not of the
    // field's type" error from the "not loaded" one.
    auto other = std::make_shared<engine::Object>("not text");
    // Falls back to the fixture's lookup for other addresses. In the notes case the first entry
    // therefore resolves, and the failure comes from the second one.
    ObjectTree::AssetLookup withOther = [&](std::string_view addr) -> std::shared_ptr<engine::Object> {
        return addr == "other" ? other : assets(addr);
    };
    // Only the component is given here; the loop wraps it in a file. The references count on that
    // wrapper: "r" is an object without a Box, and "self" is its Marker, so one case fails to find
    // a Box on an object and the other names a component of the wrong type directly.
    const std::pair<std::string, std::string> bad[] = {
        {R"({"type": "Level", "fields": {"shape": {"asset": "other"}}})",
         R"(field "shape": asset "other" is not of the field's type)"},
        {R"({"type": "Level", "fields": {"notes": [{"asset": "text/note"}, {"asset": "other"}]}})",
         R"(field "notes": asset "other" is not of the field's type)"},
        {R"({"type": "Level", "fields": {"checkBoxes": [{"ref": "r"}]}})",
         R"(field "checkBoxes": object "R" has no component of the field's type)"},
        {R"({"type": "Level", "fields": {"checkBoxes": [{"ref": "self"}]}})",
         R"(field "checkBoxes": the referenced component is not of the field's type)"},
        {R"({"type": "Level", "fields": {"weights": [1, "2"]}})", R"(field "weights": expected a number)"},
        {R"({"type": "Level", "fields": {"names": "x"}})", R"(field "names": expected a list)"},
    };
    for (auto& [component, expected] : bad) {
        SCOPED_TRACE(component);
        std::size_t before = scene->GetRootGameObjects().size();
        // The Marker comes first and ends with a comma, so the case's component becomes the second
        // entry of the list. The closing text then ends the list, the root object and the file.
        auto t = Parse(R"({"root": {"id": "r", "name": "R", "components": [{"type": "Marker", "id": "self"}, )" +
                       component + "]}}");
        try {
            t->Build(scene, nullptr, TestTypes(), withOther);
            ADD_FAILURE() << "built";
        } catch (const CatalogError& e) {
            EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
        }
        engine.Step(0.016f);
        EXPECT_EQ(scene->GetRootGameObjects().size(), before) << "nothing stays behind";
    }
}

// These faults need no type registry, asset lookup or scene to be found, so only Parse is called.
TEST_F(ObjectTreeFile, MalformedFilesFailWhileParsing) {
    // The brackets balance, so depth is the only thing wrong with this value.
    const std::string deepList = std::string(100000, '[') + std::string(100000, ']');
    std::string deepChildren = R"({"root": )";
    // Each pass opens an object and a list, so 300 passes make 600 levels of JSON. With the outer
    // object and the innermost one that is 602, well over the limit of 256. The closing loop must
    // run the same number of times, or the text would be broken for another reason.
    for (int i = 0; i < 300; ++i) deepChildren += R"({"children": [)";
    deepChildren += "{}";
    for (int i = 0; i < 300; ++i) deepChildren += "]}";
    deepChildren += "}";
    // An object's own keys, such as position and rotation, are checked here, so 1e39 in a position
    // already fails in Parse. The same number in a component's field is refused only in Build,
    // where the field's type is known.
    const std::pair<std::string, std::string> cases[] = {
        {"{", "prefabs/t.json: not JSON"},
        {R"({"objects": []})", "a prefab needs a \"root\" object"},
        {R"({"root": {"name": "R", "colour": 1}})", R"(object "R": unknown key "colour")"},
        {R"({"root": {"name": "R", "position": [0, 1]}})",
         R"(object "R": position must be a list of 3 numbers)"},
        {R"({"root": {"name": "R", "children": [{"name": "C", "active": "yes"}]}})",
         R"(object "R/C": active must be true or false)"},
        {R"({"root": {"name": "R", "tag": 3}})", R"(object "R": tag must be a string)"},
        {R"({"root": {"name": "R", "position": [0, 1e39, 0]}})",
         R"(object "R": numbers must be within the range of a float)"},
        {R"({"root": {"name": "R", "rotation": [0, 0, -1e300, 1]}})",
         R"(object "R": numbers must be within the range of a float)"},
        // Nesting deep enough to exhaust the stack of a recursive reader.
        {R"({"root": {"name": "R", "components": [{"type": "Spinner", "fields": {"label": )" + deepList +
             "}}]}}",
         "prefabs/t.json: not JSON: nesting deeper than 256 levels"},
        {deepChildren, "prefabs/t.json: not JSON: nesting deeper than 256 levels"},
    };
    for (auto& [json, expected] : cases) {
        // The bracket case is over 200,000 characters long, so the trace shows just the beginning.
        SCOPED_TRACE(json.substr(0, 200));
        try {
            Parse(json);
            ADD_FAILURE() << "parsed";
        } catch (const CatalogError& e) {
            EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
        }
    }
}

TEST_F(ObjectTreeFile, SceneFileWithNestedPrefab) {
    // A nested prefab is found through the same lookup as any other asset, which returns an
    // Object, so the parsed tree is wrapped in an ObjectTreeAsset.
    auto prefab = std::make_shared<engine::catalog::ObjectTreeAsset>(
        Parse(R"({"root": {"name": "Crate", "components": [{"type": "Spinner", "fields": {"speed": 4}}]}})"));
    ObjectTree::AssetLookup lookup = [&](std::string_view a) -> std::shared_ptr<engine::Object> {
        return a == "prefabs/crate" ? prefab : nullptr;
    };
    // The first entry gives its own name and position, which take the place of the prefab's: the
    // root called "Crate" in the prefab is built as "A".
    auto tree = Parse(R"({"name": "S", "objects": [
        {"prefab": "prefabs/crate", "name": "A", "position": [1, 0, 0]},
        {"name": "Plain", "components": [{"type": "Marker", "fields": {"tag": "t"}}]}]})",
                      ObjectTree::Kind::Scene);
    EXPECT_EQ(tree->name(), "S");
    // A nested prefab's address is listed just like the address of an asset field.
    EXPECT_EQ(tree->addresses(), std::vector<std::string>{"prefabs/crate"});
    auto roots = tree->Build(scene, nullptr, TestTypes(), lookup);
    // A scene file gives one root per entry of "objects", in file order, and the checks below
    // index them on that basis.
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(roots[0]->Name(), "A");
    EXPECT_EQ(roots[0]->transform()->localPosition(), engine::Vector3(1, 0, 0));
    ASSERT_TRUE(roots[0]->GetComponent<Spinner>());
    // The speed is written in the prefab's file, not the scene's, so this shows that fields from a
    // nested prefab are also in place before Awake.
    EXPECT_FLOAT_EQ(roots[0]->GetComponent<Spinner>()->speedAtAwake, 4.f);
    EXPECT_EQ(roots[1]->GetComponent<testing_catalog::Marker>()->tag, "t");

    // Parsing succeeds although nothing has this address, because Parse is given no lookup. The
    // missing prefab comes to light in Check.
    auto missing = Parse(R"({"name": "S", "objects": [{"prefab": "prefabs/other", "name": "B"}]})",
                         ObjectTree::Kind::Scene);
    try {
        // Check takes the types and the lookup but no scene, so a file can be tested without
        // building it. The error names the object by the name given to the instance, "B".
        missing->Check(TestTypes(), lookup);
        ADD_FAILURE() << "checked";
    } catch (const CatalogError& e) {
        EXPECT_NE(std::string(e.what()).find(
                      R"(prefabs/t.json: object "B": prefab "prefabs/other" is not a loaded prefab)"),
                  std::string::npos)
            << e.what();
    }
}

// Nested prefabs that never end (a prefab holding itself, two holding each other) or that multiply into more
// objects than one file may make are refused before anything is built; nesting that ends builds.
TEST_F(ObjectTreeFile, EndlessOrExplodingNestedPrefabsAreRefused) {
    // The transparent comparator lets find take the string_view directly, without making a
    // std::string for each lookup.
    std::map<std::string, std::shared_ptr<engine::catalog::ObjectTreeAsset>, std::less<>> prefabs;
    // Captures the map by reference, so prefabs added later are found too. That allows the cycles
    // below: "prefabs/a" is added before the "prefabs/b" it names, and the address is looked up
    // only when a tree is built.
    ObjectTree::AssetLookup lookup = [&](std::string_view a) -> std::shared_ptr<engine::Object> {
        auto it = prefabs.find(a);
        return it == prefabs.end() ? nullptr : it->second;
    };
    auto add = [&](const std::string& address, const std::string& json) {
        prefabs[address] = std::make_shared<engine::catalog::ObjectTreeAsset>(Parse(json));
    };
    // Writes a prefab whose root has the given number of children, each an instance of the same
    // address. The separator is put before every child but the first, so two children give
    // {"prefab": "p"}, {"prefab": "p"}.
    auto holding = [](const std::string& name, const std::string& address, int times) {
        std::string children;
        for (int i = 0; i < times; ++i)
            children += std::string(i ? ", " : "") + R"({"prefab": ")" + address + R"("})";
        return R"({"root": {"name": ")" + name + R"(", "children": [)" + children + "]}}";
    };
    add("prefabs/self", holding("Self", "prefabs/self", 1));
    // Here the root itself is the instance, so no child object lies between one round and the
    // next. A limit that counted only parent and child steps would never be reached.
    add("prefabs/instance", R"({"root": {"prefab": "prefabs/instance"}})");
    add("prefabs/a", holding("A", "prefabs/b", 1));
    add("prefabs/b", holding("B", "prefabs/a", 1));
    // Each level holds the next one twice: 2^20 objects from 21 small files.
    for (int i = 0; i < 20; ++i)
        add("prefabs/x" + std::to_string(i), holding("X", "prefabs/x" + std::to_string(i + 1), 2));
    add("prefabs/x20", R"({"root": {"name": "Leaf"}})");
    // In the first case the child has no name, so the path shows it as "GameObject".
    const std::pair<const char*, const char*> cases[] = {
        {"prefabs/self",
         R"(prefabs/t.json: object "Self/GameObject": objects nested more than 128 levels deep)"},
        {"prefabs/instance", "levels deep, nested prefabs included"},
        {"prefabs/a", "levels deep, nested prefabs included"},
        {"prefabs/x0", "more than 100000 objects"},
    };
    for (auto& [address, expected] : cases) {
        SCOPED_TRACE(address);
        std::size_t before = scene->GetRootGameObjects().size();
        try {
            prefabs.at(address)->tree().Build(scene, nullptr, TestTypes(), lookup);
            ADD_FAILURE() << "built";
        } catch (const CatalogError& e) {
            EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
        }
        engine.Step(0.016f);
        EXPECT_EQ(scene->GetRootGameObjects().size(), before);
    }

    // A chain of 40 prefabs, each holding the next once, is 40 objects deep.
    for (int i = 0; i < 40; ++i)
        add("prefabs/c" + std::to_string(i), holding("C", "prefabs/c" + std::to_string(i + 1), 1));
    add("prefabs/c40", R"({"root": {"name": "Leaf"}})");
    auto roots = prefabs.at("prefabs/c0")->tree().Build(scene, nullptr, TestTypes(), lookup);
    ASSERT_EQ(roots.size(), 1u);
    int depth = 0;
    // Counts the steps down from the root, not the objects: 41 objects in a line give 40.
    for (engine::Transform* t = roots[0]->transform(); t->childCount() > 0; t = t->GetChild(0)) ++depth;
    EXPECT_EQ(depth, 40);
}

}  // namespace

namespace {

// A component known only to the type registry that scripts use: files set the same fields.
struct Scripted : engine::Behaviour {
    // The file sets 7, so the check below cannot pass on this default.
    float speed = 1;
    std::string title;
    engine::Ref<engine::GameObject> other;
};

TEST_F(ObjectTreeFile, TypeRegistryComponentsAreSettableFromFiles) {
    // The global registry outlives the test, and a function's static is initialised once per
    // process, so the type is registered a single time even when the test is repeated in the same
    // run.
    static bool registered = [] {
        // Registered as "tests.Scripted", while the files below say just "Scripted": the name
        // without its prefix is enough to find the type. The field names given here are the keys a
        // file uses under "fields".
        engine::reflect::Registry::Global()
            .Class<Scripted>("tests.Scripted")
            .Field("speed", &Scripted::speed)
            .Field("title", &Scripted::title)
            .Field("other", &Scripted::other);
        return true;
    }();
    (void)registered;
    const auto& types = engine::reflect::Registry::Global();
    auto tree = Parse(R"({"root": {"id": "r", "name": "R", "components": [
        {"type": "Scripted", "fields": {"speed": 7, "title": "t", "other": {"ref": "r"}}}]}})");
    auto roots = tree->Build(scene, nullptr, types, assets);
    auto* s = roots.at(0)->GetComponent<Scripted>();
    ASSERT_TRUE(s);
    EXPECT_FLOAT_EQ(s->speed, 7.f);
    EXPECT_EQ(s->title, "t");
    // The component refers to the object it sits on, so a reference may point back at its own
    // owner.
    EXPECT_EQ(s->other.Get(), roots[0]);

    auto bad =
        Parse(R"({"root": {"name": "R", "components": [{"type": "Scripted", "fields": {"title": 3}}]}})");
    try {
        bad->Build(scene, nullptr, types, assets);
        ADD_FAILURE() << "built";
    } catch (const CatalogError& e) {
        // The message uses the type name as the file wrote it, without the "tests." prefix, and
        // has the same form as for the types from TestTypes.
        EXPECT_NE(std::string(e.what()).find(
                      R"(object "R": component "Scripted": field "title": expected a string)"),
                  std::string::npos)
            << e.what();
    }
}

}  // namespace
