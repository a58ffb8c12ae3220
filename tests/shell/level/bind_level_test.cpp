// Level play as scene files and scripts see it: the generator's settings from a scene (and those its
// creation replaces), and the published members: the shared tuning, the states, the click callback.
#include <cstring>

#include "engine/catalog/object_tree.h"
#include "engine/lua/env.h"
#include "engine/reflect/registry.h"
#include "engine/physics/bind/bind_physics.h"
#include "engine/render/property_id.h"
#include "shell/level/bind/bind_level.h"
#include "shell/level/main_city_click.h"
#include "tests/shell/level/level_rig.h"

namespace leveltest {
namespace {

using engine::catalog::ObjectTree;

// References use an object's id, not its name. The masks, layers and size are deliberately set to
// values other than those the test expects afterwards, so a passing check shows that creation
// overwrote them: LevelGen's layerMask goes from 99 to 1, raycastlayer from 5 to 0, IgnoreLayer
// from 6 to 2, and the piece's size from 9 to 0.
const char* kScene = R"({"name": "Level", "objects": [
  {"id": "anchor", "name": "GenPos", "position": [0, 1, 0]},
  {"id": "box", "name": "PlayBox", "components": [{"type": "BoxCollider", "fields": {"enabled": false}}]},
  {"id": "ball", "name": "PlayBall", "components": [{"type": "SphereCollider", "fields": {"enabled": false}}]},
  {"id": "gen", "name": "LevelGen", "components": [{"type": "LevelGen", "fields": {
    "genPos": {"ref": "anchor"}, "CheckBox": [{"ref": "box"}, {"ref": "ball"}],
    "genObjs": [{"ref": "anchor"}], "genCount": 12, "force": [0, 2, 0],
    "layerMask": 99, "raycastlayer": 5, "IgnoreLayer": 6, "_OutlineWidth": 1, "_MaskTex_ST": 2}}]},
  {"name": "Piece", "components": [{"type": "LevelObj", "fields": {"ObjId": 3, "size": 9}}]},
  {"name": "City", "components": [{"type": "MainCityClick", "fields": {"layerMask": 8}}]}
]})";

class BindLevelTest : public LevelTest {
protected:
    // Runs once, before the suite's first test. Building the scene looks component types up by
    // name in the global registry, so they must be registered before Load.
    static void SetUpTestSuite() {
        RegisterShellLevel();
        engine::lua::RegisterEnginePhysics();
    }
    // Builds the text into the fixture's scene. The asset lookup answers null for every key, so a
    // scene used here can refer to its own objects but not to assets.
    std::vector<GameObject*> Load(const char* text) {
        auto tree = ObjectTree::Parse({reinterpret_cast<const std::uint8_t*>(text), std::strlen(text)},
                                      "scenes/level.json", ObjectTree::Kind::Scene);
        return tree->Build(scene, nullptr, engine::reflect::Registry::Global(),
                           [](std::string_view) { return std::shared_ptr<engine::Object>(); });
    }
};

TEST_F(BindLevelTest, SceneSetsAnchorAndVolumesWhileCreationSetsTheRest) {
    Load(kScene);
    LevelGen* g = LevelGen::Instance.Get();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->genPos->Name(), "GenPos");
    ASSERT_EQ(g->CheckBox.size(), 2u);
    // Each reference names an object, yet the list holds that object's collider. The casts check
    // the concrete type and that the scene's order is kept.
    EXPECT_NE(dynamic_cast<engine::BoxCollider*>(g->CheckBox[0].Get()), nullptr);
    EXPECT_NE(dynamic_cast<engine::SphereCollider*>(g->CheckBox[1].Get()), nullptr);
    ASSERT_EQ(g->genObjs.size(), 1u);
    EXPECT_EQ(g->genCount, 12);
    EXPECT_EQ(g->force, Vector3(0, 2, 0));
    // Replaced when the component is created.
    EXPECT_EQ(g->layerMask, 1);
    EXPECT_EQ(g->raycastlayer, 0);
    EXPECT_EQ(g->IgnoreLayer, 2);
    ASSERT_NE(g->selectShader, nullptr);
    EXPECT_EQ(g->selectShader->Name(), "Custom/VokSelect");
    EXPECT_EQ(g->_OutlineWidth, engine::PropertyToID("_OutlineWidth"));
    EXPECT_EQ(g->_OutlineColor, engine::PropertyToID("_OutlineColor"));
    EXPECT_EQ(g->_LightColor, engine::PropertyToID("_LightColor"));
    EXPECT_EQ(g->_MaskColor, engine::PropertyToID("_MaskColor"));
    // The property looked up is _MaskTex, without the field's suffix.
    EXPECT_EQ(g->_MaskTex_ST, engine::PropertyToID("_MaskTex"));
    auto* piece = GameObject::Find("Piece")->GetComponent<LevelObj>();
    EXPECT_EQ(piece->ObjId, 3);
    EXPECT_EQ(piece->size, 0);  // measured when created: nothing to measure
    EXPECT_EQ(MainCityClick::Instance->layerMask, 1);

    // A later generator takes over; once it is gone the instance reads as nothing.
    LevelGen* later = scene->CreateGameObject("Later")->AddComponent<LevelGen>();
    EXPECT_EQ(LevelGen::Instance.Get(), later);
    engine.Destroy(later->gameObject());
    Steps(1);
    // The scene's first generator still exists here but does not become the instance again.
    EXPECT_EQ(LevelGen::Instance.Get(), nullptr);
}

TEST_F(BindLevelTest, ScriptsShareTheTuningAndHearClicksAsNumbers) {
    Generator();
    GameObject* piece = Piece("Piece", Vector3(0, 0.5f, 0));
    // A kinematic body does not fall, so the piece is still at the same screen point for both the
    // press and the release.
    piece->GetComponent<engine::Rigidbody>()->SetIsKinematic(true);
    Steps(1);
    Grow(piece);
    Obj(piece)->ObjId = 42;

    // The click callback is a function living in this environment, which therefore has to outlast
    // the frames below.
    engine::lua::Env env;
    // maxScale is tested against a bound because a float 0.6 widened to a Lua number does not
    // equal 0.6.
    env.DoString(R"(
        assert(LevelObj.time == 1 and LevelObj.maxScale > 0.59)
        LevelObj.time = 2
        assert(LevelObj.LevelObjState.Idel == 10 and LevelObj.LevelObjState.None == 12)
        local gen = LevelGen.Instance
        assert(gen.genCount == 33 and gen.layerMask == 1)
        gen:BeginCheck(function(id) clicked = id; kind = math.type(id) end)
    )",
                 "t");
    // Read from C++ to show that the script wrote the shared variable itself, not a copy.
    EXPECT_EQ(LevelObj::time, 2);

    Frame(Act::Down, ScreenOf(piece));
    Frame(Act::Up, ScreenOf(piece));
    EXPECT_EQ(env.GetGlobal<int>("clicked"), 42);
    // math.type tells 42 from 42.0, which the comparison above could miss.
    EXPECT_EQ(env.GetGlobal<std::string>("kind"), "integer");
}

}  // namespace
}  // namespace leveltest
