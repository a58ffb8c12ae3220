// Level tests on the asset catalog: a game folder (a small one written by the test, or the game's own)
// packed into a scratch folder and opened as the built-in content, with a pump that steps whole frames of
// one physics step until a condition holds. Animators play as they do in the game.
#pragma once

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>

#include "engine/anim/anim_assets.h"
#include "engine/anim/animation_system.h"
#include "engine/anim/bind/bind_anim.h"
#include "engine/catalog/catalog.h"
#include "engine/catalog/media_types.h"
#include "engine/physics/bind/bind_physics.h"
#include "engine/render/bind/bind_render.h"
#include "engine/ui/bind/bind_ui.h"
#include "shell/level/bind/bind_level.h"
#include "shell/ui/bind/bind_ui.h"
#include "tests/engine/catalog/content_fixture.h"
#include "tests/shell/level/level_rig.h"
#include "tests/support/pump.h"

namespace leveltest {

namespace fs = std::filesystem;

// Level objects for the generator: "Cube" (a unit cube with a body and a LevelObj) and "Plain" (the
// same without the LevelObj), under the generator's addresses.
inline void WriteLevelObjects(const fs::path& game) {
    using testing_catalog::WriteText;
    WriteText(game / "content.json", R"({
  "bundles": [{"name": "objs", "assets": [
    {"files": "objs/*.json", "type": "prefab", "address": "Assets/GameRes/3DObjs/{name}"}]}],
  "builtin": [{"address": "meshes/cube", "type": "mesh", "primitive": "cube"}]})");
    const char* body = R"({"type": "MeshFilter", "fields": {"mesh": {"asset": "meshes/cube"}}},
        {"type": "BoxCollider"}, {"type": "Rigidbody"})";
    WriteText(game / "objs/Cube.json", std::string(R"({"root": {"name": "Cube", "components": [)") + body +
                                           R"(, {"type": "LevelObj"}]}})");
    WriteText(game / "objs/Plain.json",
              std::string(R"({"root": {"name": "Plain", "components": [)") + body + "]}}");
}

// The game's own content folder.
inline fs::path GameFolder() {
    const char* root = std::getenv("VOK_SOURCE_DIR");
    return fs::path(root ? root : ".") / "game";
}

class CatalogLevelTest : public LevelTest {
protected:
    static void SetUpTestSuite() {
        RegisterShellLevel();
        engine::lua::RegisterEnginePhysics();
        engine::lua::RegisterEngineRender();  // cameras and lights of the scenes
        engine::lua::RegisterEngineAnim();    // the level objects' animators and the figure's model
        engine::lua::RegisterEngineUi();      // the scenes' heads-up displays and panels
        RegisterShellUi();                    // and their screen fitting
        engine::catalog::RegisterMediaTypes();
        engine::anim::RegisterAnimationTypes();
    }

    // Packs `game` and opens it; `preload` keys are loaded and held, so that instantiating them
    // completes in the frame after the request.
    void Open(const fs::path& game, const std::vector<std::string>& preload = {}) {
        testing_catalog::PackInto(game, dir / "out", dir / "key");
        engine::catalog::CatalogOptions o;
        o.builtinDir = dir / "out";
        catalog = std::make_unique<engine::catalog::AssetCatalog>(o);
        for (const auto& key : preload) {
            held.push_back(catalog->LoadAssetAsync(key));
            ASSERT_TRUE(Pump([&] { return held.back().IsDone(); }));
            ASSERT_EQ(held.back().Status(), engine::catalog::AsyncStatus::Succeeded) << key;
        }
    }
    void OpenTestObjects() {
        WriteLevelObjects(dir / "game");
        Open(dir / "game", {"Assets/GameRes/3DObjs/Cube", "Assets/GameRes/3DObjs/Plain"});
    }

    // Frames of one physics step until `done`, waiting a little for the catalog's workers between them.
    bool Pump(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        return testing_support::PumpUntil(
            done, limit, [&] { Frame(Act::Idle); },
            [&] { catalog->WaitForWork(std::chrono::milliseconds(2)); });
    }

    ~CatalogLevelTest() override {
        for (auto& h : held) h.Release();
    }

    engine::AnimationSystem animation;
    testing_support::TempDir dir;
    std::unique_ptr<engine::catalog::AssetCatalog> catalog;
    std::vector<engine::catalog::AsyncOperationHandle> held;
};

}  // namespace leveltest
