// The model preview and the screen-fitting components as a scene file places them: each type is known
// to the scene loader by its name, with the fields the scene sets.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/catalog/object_tree.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/lua/env.h"
#include "engine/reflect/registry.h"
#include "engine/render/camera.h"
#include "engine/ui/raw_image.h"
#include "shell/ui/bind/bind_ui.h"
#include "shell/ui/d3_anchors.h"
#include "shell/ui/fixed_camera_to_width.h"
#include "shell/ui/safe_area.h"
#include "shell/ui/show_3d_image.h"
#include "shell/ui/text_outline.h"
#include "shell/ui/ui_view.h"

namespace {

using engine::catalog::ObjectTree;

// Builds scenes from JSON text held in the tests and checks that the components named there exist,
// with their fields and references set. The constructor registers the shell's types first, because
// Build looks type names up in the global registry. After Build, a test finds the objects by name
// and compares their fields, and the first test also reaches the same components from Lua.
struct SceneFile : ::testing::Test {
    engine::Engine engine;
    // This initialiser uses the engine, so the engine must stay declared above it: members are
    // initialised in the order of their declaration.
    engine::Scene* scene = engine.CreateScene("Main");
    SceneFile() { RegisterShellUi(); }

    // The parser is given a view of the string's own bytes, and the argument outlives both the
    // parsing and the building.
    void Build(const std::string& json) {
        auto tree = ObjectTree::Parse({reinterpret_cast<const std::uint8_t*>(json.data()), json.size()},
                                      "scenes/fitting.json", ObjectTree::Kind::Scene);
        // The callback answers each name with an empty pointer, so the scenes in these tests have
        // to do without loaded assets.
        tree->Build(scene, nullptr, engine::reflect::Registry::Global(),
                    [](std::string_view) { return std::shared_ptr<engine::Object>(); });
    }
    // The search goes by name alone and takes no scene, so objects that a test looks up need
    // distinct names.
    static engine::GameObject* Find(const char* name) { return engine::GameObject::Find(name); }
};

TEST_F(SceneFile, PlacesThePreviewAndTheScreenFittingComponentsWithTheirFields) {
    // References use the "id" values, not the names. An id can sit on an object, as "anchor" does,
    // or on a single component, as "image" and "camera" do, and a reference may cross from the UI
    // branch to an object outside it.
    Build(R"({"name": "Fitting", "objects": [
      {"id": "cam", "name": "PreviewCamera", "components": [
        {"type": "Camera", "id": "camera"},
        {"type": "FixedCameraToWidth", "fields": {"bgWidth": 720, "bgHeight": 1600}}]},
      {"id": "anchor", "name": "Anchor"},
      {"name": "Statue", "components": [{"type": "D3Anchors"}]},
      {"name": "UI", "components": [{"type": "Canvas"}], "children": [
        {"name": "Preview", "components": [
          {"type": "RectTransform"},
          {"type": "RawImage", "id": "image"},
          {"type": "Show3DImage", "fields": {"modelPath": "prefabs/crate", "genPos": {"ref": "anchor"},
                                             "rawImage": {"ref": "image"}, "camera": {"ref": "camera"}}}]},
        {"name": "Safe", "components": [{"type": "RectTransform"}, {"type": "SafeArea"}]},
        {"name": "Title", "components": [{"type": "RectTransform"}, {"type": "Text"}, {"type": "TextOutline"}]},
        {"name": "Shop", "components": [
          {"type": "RectTransform"}, {"type": "UIView", "fields": {"path": "ui/shop", "isPanel": true}}]}]}
    ]})");

    auto* fit = Find("PreviewCamera")->GetComponent<FixedCameraToWidth>();
    // Stops the test here if the type was not placed, before the pointer is used below.
    ASSERT_NE(fit, nullptr);
    EXPECT_FLOAT_EQ(fit->bgWidth, 720);
    EXPECT_FLOAT_EQ(fit->bgHeight, 1600);
    EXPECT_NE(Find("Statue")->GetComponent<D3Anchors>(), nullptr);

    auto* preview = Find("Preview")->GetComponent<Show3DImage>();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->modelPath, "prefabs/crate");
    // The file refers to the object "anchor", but the field holds a transform, so the loader has
    // to pick that object's transform.
    EXPECT_EQ(preview->genPos.Get(), Find("Anchor")->transform());
    EXPECT_EQ(preview->rawImage.Get(), Find("Preview")->GetComponent<engine::RawImage>());
    EXPECT_EQ(preview->camera.Get(), Find("PreviewCamera")->GetComponent<engine::Camera>());

    EXPECT_NE(Find("Safe")->GetComponent<SafeArea>(), nullptr);
    EXPECT_NE(Find("Title")->GetComponent<TextOutline>(), nullptr);
    auto* view = Find("Shop")->GetComponent<UIView>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->path, "ui/shop");
    EXPECT_TRUE(view->isPanel);

    // Scripts reach the same fields, the anchor list included.
    engine::lua::Env scripts;
    // The script first sees the values the file set and an empty list, then replaces the list with
    // a table of one component. A failing assert raises a Lua error.
    scripts.DoString(R"(
        local fit = engine.GameObject.Find("PreviewCamera"):GetComponent("FixedCameraToWidth")
        assert(fit.bgWidth == 720 and #fit.D3Anchors == 0)
        fit.D3Anchors = { engine.GameObject.Find("Statue"):GetComponent("D3Anchors") }
        local preview = engine.GameObject.Find("Preview"):GetComponent("Show3DImage")
        assert(preview.modelPath == "prefabs/crate" and preview.genPos == engine.GameObject.Find("Anchor").transform)
    )",
                     "t");
    ASSERT_EQ(fit->D3Anchors.size(), 1u);
    // Compares addresses: the list assigned in Lua must hold the scene's own component, not a
    // copy.
    EXPECT_EQ(fit->D3Anchors[0].Get(), Find("Statue")->GetComponent<D3Anchors>());
}

TEST_F(SceneFile, SetsTheAnchorListByReference) {
    // The camera comes first in the file and refers to "a" and "b", which are defined after it, so
    // references cannot be resolved while each object is being read. Both ids belong to objects,
    // while the list receives their D3Anchors components in the order written.
    Build(R"({"name": "Fitting", "objects": [
      {"name": "Camera", "components": [
        {"type": "Camera"},
        {"type": "FixedCameraToWidth", "fields": {"D3Anchors": [{"ref": "a"}, {"ref": "b"}]}}]},
      {"id": "a", "name": "A", "components": [{"type": "D3Anchors"}]},
      {"id": "b", "name": "B", "components": [{"type": "D3Anchors"}]}
    ]})");
    auto* fit = Find("Camera")->GetComponent<FixedCameraToWidth>();
    ASSERT_NE(fit, nullptr);
    ASSERT_EQ(fit->D3Anchors.size(), 2u);
    EXPECT_EQ(fit->D3Anchors[0].Get(), Find("A")->GetComponent<D3Anchors>());
    EXPECT_EQ(fit->D3Anchors[1].Get(), Find("B")->GetComponent<D3Anchors>());
}

// A view's named objects are a list of plain records (a name and an object reference).
TEST_F(SceneFile, SetsTheViewsNamedObjects) {
    Build(R"({"name": "Fitting", "objects": [
      {"id": "a", "name": "A", "components": [{"type": "D3Anchors"}]},
      {"name": "Shop", "components": [
        {"type": "UIView", "fields": {"weightAry": [{"name": "buy", "obj": {"ref": "a"}}]}}]}
    ]})");
    auto* view = Find("Shop")->GetComponent<UIView>();
    ASSERT_EQ(view->weightAry.size(), 1u);
    EXPECT_EQ(view->weightAry[0].name, "buy");
    // The record's field holds an object, so the same kind of reference gives the object itself
    // here and not one of its components.
    EXPECT_EQ(view->weightAry[0].obj.Get(), Find("A"));

    // A field the record does not have is an error of the file, not a silent default.
    try {
        Build(R"({"name": "Bad", "objects": [
          {"name": "Shop2", "components": [{"type": "UIView", "fields": {"weightAry": [{"nam": "buy"}]}}]}]})");
        // Reached only if Build returns normally; an exception jumps past it to the handler.
        ADD_FAILURE() << "a misspelt field of a record was accepted";
    } catch (const std::exception& e) {
        // The message must name both the record type and the misspelt field, so that the mistake
        // can be found in the file. On a mismatch the whole message is printed.
        EXPECT_NE(std::string(e.what()).find("UIWeight has no field \"nam\""), std::string::npos) << e.what();
    }
}

}  // namespace
