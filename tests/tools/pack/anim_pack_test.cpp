// The pack step on animation content: generated entries, the dependencies controllers and skeletons name,
// and the checks that refuse clips, controllers and skeletons naming what is not there, with the file and
// the name.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/catalog/catalog_file.h"
#include "tests/engine/catalog/content_fixture.h"

using namespace testing_catalog;

namespace {

// All paths lie inside the test's own temporary folder, so neither a key nor a catalog is left
// over from another test. A refusal passes through to the caller as pack::PackError.
pack::Result Pack(const testing_support::TempDir& dir) {
    pack::Options o;
    o.gameDir = dir / "game";
    o.outDir = dir / "out";
    o.keyFile = dir / "key";
    return pack::Pack(o);
}

// One bundle: the generated figure and flag, their controller and texture, a prefab to aim a clip at, and
// what `extra` adds to the asset list.
std::string Content(const std::string& extra) {
    // `extra` is pasted straight after the third asset, so it must begin with a comma when it
    // isn't empty.
    return R"({"bundles": [{"name": "anim", "assets": [
        {"generate": "figure.gltf", "type": "model", "address": "models/figure"},
        {"generate": "flag.png", "type": "texture", "address": "textures/flag"},
        {"file": "crate.json", "type": "prefab", "address": "prefabs/crate"})" +
           extra + "]}]}";
}

// Clip paths into this prefab start below its root: the knob is "Lid/Knob", without "Crate".
const char* kCrate =
    R"({"root": {"name": "Crate", "children": [{"name": "Lid", "children": [{"name": "Knob"}]}]}})";

TEST(PackAnimation, GeneratedContentPacksWithItsDependencies) {
    testing_support::TempDir dir;
    WriteText(dir / "game/content.json", Content(
                                             R"(, {"generate": "figure_controller.json", "type": "controller",
                           "address": "controllers/figure"},
                          {"generate": "flag.json", "type": "skeleton", "address": "skeletons/flag"},
                          {"file": "lid.json", "type": "clip", "address": "clips/lid"})"));
    WriteText(dir / "game/crate.json", kCrate);
    WriteText(dir / "game/lid.json", R"({"target": "prefabs/crate", "curves": [
        {"path": "Lid/Knob", "property": "euler", "keys": [[0, 0, 0, 0], [1, 0, 90, 0]]}]})");
    // Three assets from Content and three from the extra list.
    EXPECT_EQ(Pack(dir).assets, 6);
    auto catalog = engine::catalog::ParseCatalog(ReadText(dir / "out/catalog.json"), "catalog.json");
    // An unknown address gives the list {"missing"}, so the comparison fails with a readable
    // difference instead of dereferencing the end iterator.
    auto deps = [&](const std::string& address) {
        auto it = std::find_if(catalog.assets.begin(), catalog.assets.end(),
                               [&](auto& a) { return a.address == address; });
        return it == catalog.assets.end() ? std::vector<std::string>{"missing"} : it->deps;
    };
    // The asset entries above list no dependencies, so these have to come from what the controller
    // and the skeleton name themselves. Comparing whole lists also catches a surplus dependency.
    EXPECT_EQ(deps("controllers/figure"), std::vector<std::string>{"models/figure"});
    EXPECT_EQ(deps("skeletons/flag"), std::vector<std::string>{"textures/flag"});
}

TEST(PackAnimation, RefusesContentNamingWhatIsNotThere) {
    struct Case {
        std::string extra, file, text, reason;
    };
    // Each row adds one asset with one fault to content that otherwise packs. The fifth is a loop:
    // the parent of "arm" is "hand", whose parent is "arm" again. In the fourth the state "idle"
    // has to pass, with its clip from the figure, for the check to reach the transition to "run".
    // The last row has no file, because its asset is to be generated.
    const Case cases[] = {
        {R"(, {"file": "c.json", "type": "clip", "address": "clips/c"})", "c.json",
         R"({"target": "prefabs/crate",
             "curves": [{"path": "Lid/Handle", "property": "position", "keys": [[0, 0, 0, 0]]}]})",
         "c.json: clip \"c\" animates \"Lid/Handle\", which is no object of \"prefabs/crate\""},
        {R"(, {"file": "c.json", "type": "clip", "address": "clips/c"})", "c.json",
         R"({"target": "models/figure",
             "curves": [{"path": "Figure/Tail", "property": "scale", "keys": [[0, 1, 1, 1]]}]})",
         "c.json: clip \"c\" animates \"Figure/Tail\", which is no object of \"models/figure\""},
        {R"(, {"file": "k.json", "type": "controller", "address": "controllers/k"})", "k.json",
         R"({"clips": ["models/figure"], "states": [{"name": "dance", "clip": "dance"}]})",
         "k.json: state \"dance\": no clip named \"dance\""},
        {R"(, {"file": "k.json", "type": "controller", "address": "controllers/k"})", "k.json",
         R"({"clips": ["models/figure"], "states": [{"name": "idle", "clip": "idle"}],
             "transitions": [{"from": "idle", "trigger": "go", "to": "run"}]})",
         "k.json: transition 0: \"to\" names a state \"run\" that does not exist"},
        {R"(, {"file": "s.json", "type": "skeleton", "address": "skeletons/s"})", "s.json",
         R"({"texture": "textures/flag",
             "bones": [{"name": "arm", "parent": "hand"}, {"name": "hand", "parent": "arm"}]})",
         "s.json: bone \"arm\": its parents lead back to it"},
        {R"(, {"file": "s.json", "type": "skeleton", "address": "skeletons/s"})", "s.json",
         R"({"texture": "prefabs/crate", "bones": [{"name": "arm"}]})",
         "s.json: \"texture\" \"prefabs/crate\" is not a texture"},
        {R"(, {"generate": "dragon.gltf", "type": "model", "address": "models/dragon"})", "", "",
         "nothing generates \"dragon.gltf\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        // Made anew for each row, so that a catalog or file from the row before can't affect the
        // checks.
        testing_support::TempDir dir;
        WriteText(dir / "game/content.json", Content(c.extra));
        WriteText(dir / "game/crate.json", kCrate);
        // With an empty name the path would be the game folder itself, not a file in it.
        if (!c.file.empty()) WriteText(dir / "game" / c.file, c.text);
        try {
            Pack(dir);
            // Reached when nothing was thrown. It records the failure without leaving the loop, so
            // the remaining rows still run.
            ADD_FAILURE() << "packed";
        } catch (const pack::PackError& e) {
            // The reason has to appear somewhere in the message, which leaves the pack step free
            // to add text around it.
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
        // A refused pack must not leave a catalog behind, which a client could take for finished
        // content.
        EXPECT_FALSE(fs::exists(dir / "out/catalog.json"));
    }
}

}  // namespace
