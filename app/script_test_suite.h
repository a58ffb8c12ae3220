// ScriptTestSuite: runs the Lua tests of a folder inside a running engine (`vok --test`) and reports
// them: a line for each test, the failures with their file, line, message, traceback and log, and the
// counts last. The engine, the script environment and the pointer are the caller's; the suite steps
// the frames the tests ask for at one fixed frame time, and gives every test a new empty scene, the
// same random seeds and a released pointer, so that a test runs the same way alone or among others.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Engine;
class ScriptedInputSource;
namespace lua {
class Env;
}
}  // namespace engine

struct ScriptTestOptions {
    std::filesystem::path path;  // a folder (its *_test.lua files, subfolders included) or one file
    std::string filter;          // only the tests whose file path or name contains this; empty: all
    float frameTime = 1.0f / 60.0f;
    std::uint32_t seed = 1;              // of the engine's and of math.random, at each test's start
    std::chrono::seconds timeLimit{60};  // wall-clock time one test may take
};

struct ScriptTestCounts {
    int passed = 0;
    int failed = 0;
    int skipped = 0;
    int total() const { return passed + failed + skipped; }
};

// The last lines of a run: "N skipped" when some were, then "N passed, N failed".
void PrintCounts(std::ostream& out, const ScriptTestCounts& counts);

// The test files under `path` in the order they run; throws std::runtime_error when there is nothing
// at `path`.
std::vector<std::filesystem::path> ScriptTestFiles(const std::filesystem::path& path);

class ScriptTestSuite {
public:
    struct Host {
        engine::Engine* engine = nullptr;
        engine::lua::Env* env = nullptr;
        engine::ScriptedInputSource* pointer = nullptr;  // null: the tests cannot move the pointer
        bool touch = false;                              // the pointer is a finger, not the mouse
        // Blocks up to the given time for work that finishes outside frames (HTTP, the catalog's
        // workers); empty: nothing to wait for.
        std::function<void(std::chrono::milliseconds)> waitForWork;
        // True once the run has been asked to end (a signal): no further test starts.
        std::function<bool()> stopRequested;
    };

    ScriptTestSuite(Host host, ScriptTestOptions options, std::ostream& out);
    ~ScriptTestSuite();
    ScriptTestSuite(const ScriptTestSuite&) = delete;
    ScriptTestSuite& operator=(const ScriptTestSuite&) = delete;

    // Runs every test and prints the report, the counts last. A run that found no test, or that
    // stopped early, counts one failure more, so that it never reads as a success.
    ScriptTestCounts Run();

    struct State;

private:
    std::unique_ptr<State> s_;
};
