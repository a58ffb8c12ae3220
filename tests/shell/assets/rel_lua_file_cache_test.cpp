// The release Lua source on the demo content, packed by vok-pack and fetched from the dev server through
// the content address; and its rules for names, duplicates, non-text entries and a label that fails.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/catalog/static_properties.h"
#include "engine/core/log.h"
#include "shell/assets/addressable_extension.h"
#include "shell/assets/addressable_url.h"
#include "shell/script/lua_script_mgr.h"
#include "shell/script/rel_lua_file_cache.h"
#include "tests/engine/catalog/content_fixture.h"
#include "tests/shell/assets/shell_fixture.h"
#include "tests/tools/devserver/test_server.h"

using namespace testing_catalog;

namespace {

// Tests the Lua source that serves scripts out of a catalog, once with the demo content packed by
// the command-line tool and fetched over loopback, and once with small hand-written packs opened
// as built-in content. Create starts loading the label and calls back when that is over; a test
// pumps frames until then and looks scripts up by name. Text turns a missing result into a marker
// string, so a failed lookup shows as a readable mismatch instead of reading an empty optional.
std::string Text(const std::optional<ITextFileCache::Bytes>& b) {
    return b ? std::string(b->begin(), b->end()) : std::string("(nothing)");
}

// Members are destroyed in reverse order, so the catalog goes before the script host and before
// the directory it reads.
struct ReleaseScripts : ::testing::Test, testing_assets::Boot {
    testing_support::TempDir dir;
    LuaScriptMgr host;
    std::unique_ptr<engine::catalog::AssetCatalog> catalog;
    bool Pump(const std::function<bool()>& done) { return PumpFrames(engine, *catalog, done); }
};

TEST_F(ReleaseScripts, ServesTheLuaLabelFromPackedBundlesOverLoopback) {
    fs::path game = testing_devserver::SourceDir() / "game";
    // Environment and version must agree with what StubDevices reports: env is test, and with info
    // empty the version falls back to 1.0.0. Both sides then meet at test/1_0_0/, the folder the
    // public key is read from below.
    std::string cmd = std::string(VOK_PACK_BIN) + " --game " + game.string() + " --out " +
                      (dir / "served").string() + " --env test --version 1.0.0 --key " +
                      (dir / "key").string() + " > " + (dir / "pack.log").string();
    ASSERT_EQ(std::system(cmd.c_str()), 0) << ReadText(dir / "pack.log");
    EXPECT_NE(ReadText(dir / "pack.log").find("pack: bundle lua_"), std::string::npos);

    auto o = testing_devserver::TestOptions();
    o.contentDir = dir / "served";
    auto server = testing_devserver::StartServer(o);
    RemoteContent::AddressableURL::SetBaseAddress(server->BaseUrl() + "/content/");
    RemoteContent::AddressableURL::RegisterProperty();
    engine::catalog::CatalogOptions co;
    // A placeholder in braces that is expanded through the registered property, so
    // RegisterProperty has to come first. No builtinDir is set, which leaves the server as the
    // source of the content.
    co.remoteLoadPath = "{" + RemoteContent::AddressableURL::kPropertyName + "}";
    co.publicKey = ReadText(dir / "served/test/1_0_0/catalog.pub");
    co.cacheDir = dir / "cache";
    catalog = std::make_unique<engine::catalog::AssetCatalog>(co);

    // A counter and not a flag, so that a second callback during the five extra frames would be
    // noticed.
    int done = 0;
    auto source = RelLuaFileCache::Create("unused", [&] { ++done; });
    ASSERT_TRUE(host.Loader());  // installed before anything has arrived
    EXPECT_FALSE(source->LoadFileContent("GameMgr"));
    ASSERT_TRUE(Pump([&] { return done > 0; }));
    for (int i = 0; i < 5; ++i) engine.Step(0.016f);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(Text(host.Loader()("GameMgr")), ReadText(game / "lua/GameMgr.lua"));  // bytes exactly as stored
    // The name is the file name without its .lua ending. The dot in util.text stays a dot, and the
    // same name written with a slash finds nothing.
    EXPECT_EQ(Text(source->LoadFileContent("util.text")), ReadText(game / "lua/util.text.lua"));
    EXPECT_FALSE(source->LoadFileContent("util/text"));
    EXPECT_FALSE(source->LoadFileContent("lua/GameMgr"));  // the asset's name, not its address

    source->Close();
    // Create was not handed the host, so the two are linked through shared state: the loader
    // appears in the host at Create and goes at Close.
    EXPECT_FALSE(host.Loader());

    // Download: the label's bundle is cached already, the rest is fetched once.
    engine::log::Capture log;
    AddressableExtension::Download();
    ASSERT_TRUE(Pump([&] { return log.Contains("Download: finished"); }));
    EXPECT_TRUE(log.Contains("MB"));
    log.Clear();
    // Everything is cached by now, so this call writes a single line, as it does when nothing is
    // remote.
    AddressableExtension::Download();
    ASSERT_TRUE(Pump([&] { return log.Count("Download") > 0; }));
    for (int i = 0; i < 10; ++i) engine.Step(0.016f);
    EXPECT_EQ(log.Count("Download"), 1u);
    engine::catalog::UnregisterStaticString(RemoteContent::AddressableURL::kPropertyName);
}

TEST_F(ReleaseScripts, FirstOfTwoNamesWinsNonTextGivesNothingAndAFailedLoadStillCompletes) {
    // Both folders hold a dup.lua under the same label, so the order of the entries decides which
    // text is served. The prefab carries the label too but is no text asset.
    WriteText(dir / "game/content.json", R"({"bundles": [{"name": "s", "assets": [
        {"files": "one/*.lua", "type": "text", "labels": ["Lua"]},
        {"files": "two/*.lua", "type": "text", "labels": ["Lua"]},
        {"file": "p/notext.json", "type": "prefab", "labels": ["Lua"]}]}]})");
    WriteText(dir / "game/one/dup.lua", "first");
    WriteText(dir / "game/two/dup.lua", "second");
    WriteText(dir / "game/p/notext.json", R"({"root": {"name": "N"}})");
    PackInto(dir / "game", dir / "out", dir / "key");
    engine::catalog::CatalogOptions co;
    co.builtinDir = dir / "out";
    catalog = std::make_unique<engine::catalog::AssetCatalog>(co);
    bool done = false;
    auto source = RelLuaFileCache::Create("", [&] { done = true; });
    ASSERT_TRUE(Pump([&] { return done; }));
    EXPECT_EQ(Text(source->LoadFileContent("dup")), "first");
    EXPECT_FALSE(source->LoadFileContent("notext"));

    // A catalog without the label: the completion still comes, and nothing is found.
    WriteText(dir / "game2/content.json",
              R"({"bundles": [{"name": "s", "assets": [{"file": "x.txt", "type": "text"}]}]})");
    WriteText(dir / "game2/x.txt", "x");
    PackInto(dir / "game2", dir / "out2", dir / "key");
    co.builtinDir = dir / "out2";
    catalog.reset();  // one catalog lives at a time
    // Assignment alone would build the new catalog while the old one still existed, hence the
    // separate reset before it.
    catalog = std::make_unique<engine::catalog::AssetCatalog>(co);
    bool done2 = false;
    auto other = RelLuaFileCache::Create("", [&] { done2 = true; });
    ASSERT_TRUE(Pump([&] { return done2; }));
    // x.txt is in the pack but has no label, and the source finds only what the label brought in.
    EXPECT_FALSE(other->LoadFileContent("x"));
}

}  // namespace
