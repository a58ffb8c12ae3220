// What the development workflow needs of the script host: a folder's files compiled without running
// them, the scripts' state as text for comparing two runs, and their errors as the console shows them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/console/log_view.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "script_fixture.h"
#include "shell/script/script.h"
#include "shell/script/script_check.h"

namespace fs = std::filesystem;

namespace {

// Gives each test an empty folder with one subfolder, ui, and removes it afterwards; Write creates
// no folders itself.
class ScriptFolderCheckTest : public ::testing::Test {
protected:
    // The process id keeps test processes that run at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("vok-check-" + std::to_string(::getpid()));
    void SetUp() override {
        // Clears what an earlier process with the same id may have left, since stray scripts would
        // add problems to the result.
        fs::remove_all(dir);
        fs::create_directories(dir / "ui");
    }
    void TearDown() override { fs::remove_all(dir); }
    void Write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
};

TEST_F(ScriptFolderCheckTest, NamesEachFileThatDoesNotCompileByPathAndLineAndRunsNothing) {
    // Compiles, but would raise an error if it were run, so an empty result shows that the check
    // only compiles.
    Write("GameMgr.lua", "error('must not run')\nfunction gameInit() end\n");
    Write("notes.txt", "not lua (");  // only .lua files are scripts
    EXPECT_TRUE(CheckScriptFolder(dir.string()).empty());

    Write("ui/panel.lua", "local M = {}\n\nfunction M.Show(\n  return M\n");
    Write("title.lua", "local x = = 1\n");
    const std::vector<std::string> problems = CheckScriptFolder(dir.string());
    ASSERT_EQ(problems.size(), 2u);
    // rfind with start position 0 tests for a prefix. title.lua comes first although it was
    // written last, and the names are relative to the folder.
    EXPECT_EQ(problems[0].rfind("title.lua:1:", 0), 0u) << problems[0];
    EXPECT_EQ(problems[1].rfind("ui/panel.lua:4:", 0), 0u) << problems[1];
    EXPECT_NE(problems[1].find("near 'return'"), std::string::npos) << problems[1];
}

using ScriptStateTest = ScriptHostTest;

TEST_F(ScriptStateTest, HoldsWhatTheScriptsMadeInOrderAndNothingOfTheRuntime) {
    // Each kind of value has its case: a function, nested tables, keys out of order, and a table
    // that contains itself. `mod` is a local and so does not show among the globals, but its
    // module does under M.
    modules["GameMgr"] = R"(
        local mod = require("levels")
        coins = 12
        player = { name = "ann", pos = { 1.5, -2 }, done = { [3] = true, [1] = false } }
        player.self = player
        function gameUpdate() end
    )";
    modules["levels"] = "return { count = 3, open = function() end }";
    host->Startup("GameMgr");
    const std::string text = host->ScriptStateText();
    // G lists globals and M loaded modules, with {n} for a table's entry count. Keys are sorted,
    // so done[1] comes before done[3]; player.self is written as a reference to G.player, which
    // keeps the cycle from being followed for ever. GameMgr returns nothing, so require stores
    // true for it.
    EXPECT_EQ(text,
              "G.coins = 12\n"
              "G.gameUpdate = function\n"
              "G.player = {4}\n"
              "G.player[\"done\"] = {2}\n"
              "G.player[\"done\"][1] = false\n"
              "G.player[\"done\"][3] = true\n"
              "G.player[\"name\"] = \"ann\"\n"
              "G.player[\"pos\"] = {2}\n"
              "G.player[\"pos\"][1] = 1.5\n"
              "G.player[\"pos\"][2] = -2\n"
              "G.player[\"self\"] = <G.player>\n"
              "M.GameMgr = true\n"
              "M.levels = {2}\n"
              "M.levels[\"count\"] = 3\n"
              "M.levels[\"open\"] = function");

    // The same state built in another order reads the same; a changed value does not.
    host->DoString("local p = player; player = nil; player = p", "t");
    EXPECT_EQ(host->ScriptStateText(), text);
    // A change this small shows only if numbers are written with enough digits; with six, both
    // values would read 1.5.
    host->DoString("player.pos[1] = 1.5000001", "t");
    EXPECT_NE(host->ScriptStateText(), text);
}

TEST_F(ScriptStateTest, TheScriptsHookAddsWhatItReturnsAndAFailingHookIsSaid) {
    modules["GameMgr"] = R"(
        local heap = { 4, 7 }  -- a module's local: only the hook can show it
        function gameStateDigest() return { heap = heap } end
    )";
    host->Startup("GameMgr");
    const std::string text = host->ScriptStateText();
    // What the hook returns is listed like any other table, with the call itself as the root of
    // the path.
    EXPECT_NE(text.find("gameStateDigest()[\"heap\"][2] = 7"), std::string::npos) << text;
    // The error ends up in the text instead of being thrown, so the state can still be taken while
    // the scripts are broken.
    host->DoString("function gameStateDigest() error('no level') end", "t");
    EXPECT_NE(host->ScriptStateText().find("gameStateDigest() failed: "), std::string::npos);
}

// An error of a script call reaches the log console as one entry: the message with its traceback,
// indented with spaces the console's font can draw.
TEST_F(ScriptHostTest, AScriptErrorReachesTheConsoleWithItsTraceback) {
    modules["GameMgr"] = R"(
        function gameInit() end function Start() end function gameLateUpdate() end
        function gameKeyEvent() end function gamePause() end function gameFocus() end
        function gameRelease() end function I_ShotcutDown() end
        local function land() error("the figure fell off the map") end
        function gameUpdate() land() end
    )";
    engine::LogView console;
    console.Refresh();
    // Drops whatever was logged before this test, so that the errors counted below come from the
    // one frame.
    console.Clear();
    engine::GameObject::Create("boot")->AddComponent<Script>();
    engine.Step(0.02f);
    console.Refresh();
    std::vector<std::string> errors;
    for (const engine::log::Line& line : console.lines())
        if (line.level == engine::log::Level::Error) errors.push_back(line.text);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("GameMgr:5: the figure fell off the map"), std::string::npos) << errors[0];
    // Lua indents traceback lines with a tab; here four spaces must stand in its place, and no tab
    // may remain anywhere in the entry.
    EXPECT_NE(errors[0].find("\nstack traceback:\n    "), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("in function 'gameUpdate'"), std::string::npos) << errors[0];
    EXPECT_EQ(errors[0].find('\t'), std::string::npos);
}

}  // namespace
