/*
 * Checks the development sources that read scripts and text files from a folder on disk. The
 * fixture lays out a small script folder with one file beside it that must stay out of reach.
 * Creating a DevLuaFileCache also makes it the host's loader, and closing it takes that loader
 * away again unless a newer source has replaced it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/lua/error.h"
#include "script_fixture.h"
#include "shell/script/text_file_cache.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

class DevSourceTest : public ScriptHostTest {
protected:
    DevSourceTest() {
        fs::create_directories(dir / "ui" / "panel");
        Write(dir / "GameMgr.lua", "entry = true");
        Write(dir / "ui" / "panel" / "main.lua", "return 'main'");
        // Lies one level above the script folder, so a name that climbs out would find it.
        Write(root / "secret.lua", "leaked = true");
        Write(dir / "plain.txt", "abc");
    }
    static void Write(const fs::path& p, const std::string& text) {
        std::ofstream(p, std::ios::binary) << text;
    }
    static std::string Text(const std::optional<ITextFileCache::Bytes>& b) {
        return b ? std::string(b->begin(), b->end()) : std::string("<nothing>");
    }

    testing_support::TempDir root{"scripts"};
    // Declared after `root`, from which it is initialised.
    fs::path dir = root / "scripts";
};

TEST_F(DevSourceTest, ModulesMapToFilesBelowTheFolderOnly) {
    auto source = DevLuaFileCache::Create(dir.string());
    EXPECT_EQ(Text(source->LoadFileContent("GameMgr")), "entry = true");
    EXPECT_EQ(Text(source->LoadFileContent("ui.panel.main")), "return 'main'");
    // A missing file, a folder, names that lead upwards, an absolute path and an empty name all
    // give no content instead of throwing.
    const char* nothing[] = {"Missing", "ui.panel", "..secret", "ui/../../secret", "/etc/passwd", ""};
    for (const char* name : nothing) EXPECT_EQ(Text(source->LoadFileContent(name)), "<nothing>") << name;

    DevTextFileCache plain(dir.string());
    EXPECT_EQ(Text(plain.LoadFileContent("plain.txt")), "abc");
    EXPECT_EQ(Text(plain.LoadFileContent("../secret.lua")), "<nothing>");
    EXPECT_EQ(Text(plain.LoadFileContent((root / "secret.lua").string())), "<nothing>");
    plain.Close();
    EXPECT_EQ(Text(plain.LoadFileContent("plain.txt")), "<nothing>");
}

TEST_F(DevSourceTest, InstalledSourceServesRequireUntilClosed) {
    auto source = InstallDevLuaFileCache(dir.string());
    host->DoString("assert(require('ui.panel.main') == 'main')", "t");
    host->Startup("GameMgr");
    EXPECT_TRUE(host->GetFromLua<bool>("entry"));
    source->Close();
    EXPECT_FALSE(host->Loader());
    // Uses a name not required before, since Lua would answer for a loaded module from its cache
    // without asking a loader.
    EXPECT_THROW(host->DoString("require 'GameMgr2'", "t"), engine::lua::Error);
}

TEST_F(DevSourceTest, ClosingAnOlderSourceLeavesTheNewerOneInstalled) {
    auto older = DevLuaFileCache::Create(root.string());
    auto newer = DevLuaFileCache::Create(dir.string());
    older->Close();
    ASSERT_TRUE(host->Loader());
    // `root` has no GameMgr.lua directly in it, so content here can only come from the newer
    // source.
    EXPECT_TRUE(host->Loader()("GameMgr"));
}

}  // namespace
