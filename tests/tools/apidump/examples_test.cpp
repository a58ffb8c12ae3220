// The reference's examples run against a small scene, and they and the editor definitions name only
// what is published.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/catalog/object_tree.h"
#include "engine/reflect/registry.h"
#include "tests/engine/bind/script_fixture.h"
#include "tools/apidump/api_luals.h"
#include "tools/apidump/examples.h"

namespace {

using engine::catalog::ObjectTree;

// Builds the objects that the examples look up, so names, tags and component types here have to
// match what the examples use. The helper puts each interface element under the canvas and adds
// the component types it is given.
const char* kScene = R"lua(
    local player = engine.GameObject("Player")
    player:AddComponent("engine.Rigidbody").isKinematic = true
    player:AddComponent("engine.BoxCollider")
    engine.GameObject("Weapon").transform:SetParent(player.transform, false)
    local camera = engine.GameObject("Main Camera")
    camera.tag = "MainCamera"
    camera.transform.position = engine.Vector3(0, 1, -10)
    camera:AddComponent("engine.Camera")
    local canvas = engine.GameObject("Canvas")
    canvas:AddComponent("engine.Canvas")
    local function element(name, ...)
        local go = engine.GameObject(name)
        go.transform:SetParent(canvas.transform, false)
        for _, type in ipairs({ ... }) do go:AddComponent(type) end
    end
    element("Play", "engine.Image", "engine.Button")
    element("Score", "engine.Text")
    element("Bar", "engine.Image")
    element("Preview", "engine.RawImage")
)lua";

const char* kPrefab = R"({ "root": { "name": "Crate", "components": [ { "type": "BoxCollider" } ] } })";

class ExampleTest : public ScriptTest, public ::testing::WithParamInterface<std::string> {};

// A free function, because gtest asks for the parameter values while registering the tests, before
// a fixture exists.
std::vector<std::string> ExamplePaths() {
    std::vector<std::string> out;
    for (const auto& e : apidump::Examples()) out.push_back(e.first);
    return out;
}

TEST_P(ExampleTest, RunsAgainstTheExampleScene) {
    const std::string& path = GetParam();
    const char* code = apidump::ExampleOf(path);
    // The local shared_ptr owns the prefab while the script sees it through a raw pointer, so it
    // must live until the last frame below.
    auto prefab = std::make_shared<engine::catalog::ObjectTreeAsset>(
        ObjectTree::Parse({reinterpret_cast<const std::uint8_t*>(kPrefab), std::strlen(kPrefab)},
                          "prefabs/crate.json", ObjectTree::Kind::Prefab));
    SetGlobal("prefab", prefab.get());
    // The scene and the prefab global have to be there before the example's code runs; one frame
    // passes in between.
    Run(kScene);
    Frames(1);
    EXPECT_NO_THROW(Run(code)) << path;
    // Work that an example puts off to a later frame gets two frames to run.
    Frames(2);
}

INSTANTIATE_TEST_SUITE_P(Reference, ExampleTest, ::testing::ValuesIn(ExamplePaths()), [](const auto& test) {
    // gtest allows only letters, digits and underscores in a test's name, so a path such as
    // "game.Radio" becomes "game_Radio".
    std::string name = test.param;
    for (char& c : name)
        if (c == '.') c = '_';
    return name;
});

TEST_F(ScriptTest, EveryExampleBelongsToAPublishedName) {
    const auto& r = engine::reflect::Registry::Global();
    for (const auto& [path, code] : apidump::Examples()) {
        // The path of the type found is compared as well, so an example filed under some other
        // name for the type doesn't pass. Value types and enums are then tried in turn.
        bool found = r.FindByName(path) && r.FindByName(path)->path == path;
        found = found || r.FindValueType(path);
        for (const auto& e : r.enums()) found = found || e->path == path;
        EXPECT_TRUE(found) << path << " has an example but is not published";
    }
}

TEST_F(ScriptTest, EditorDefinitionsAreLuaThatDeclaresEveryClass) {
    std::ostringstream out;
    apidump::WriteLuaDefinitions(engine::reflect::Registry::Global(), out);
    const std::string text = out.str();
    // The text is compiled but not run; mode "t" accepts source text only. On success the compiled
    // chunk is on the stack, and the pop below removes it.
    ASSERT_EQ(luaL_loadbufferx(L, text.data(), text.size(), "=vok.lua", "t"), LUA_OK) << lua_tostring(L, -1);
    lua_pop(L, 1);
    for (const auto& t : engine::reflect::Registry::Global().types()) {
        // The line break at the end matters: without it, the line of a class with no base would
        // also match one that names a base.
        const std::string line = "---@class " + t->path + (t->base ? " : " + t->base->path : "") + "\n";
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
}

}  // namespace
