#include "app/script_tests.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>

#include "app/app.h"
#include "app/options.h"
#include "app/quit_signals.h"
#include "app/script_test_suite.h"
#include "engine/catalog/catalog.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/http/http_client.h"
#include "engine/input/input.h"
#include "engine/input/scripted_source.h"
#include "shell/boot/launcher.h"
#include "shell/script/lua_script_mgr.h"
#include "shell/script/rel_lua_file_cache.h"
#include "shell/script/script.h"
#include "shell/script/text_file_cache.h"

namespace fs = std::filesystem;

namespace {

// The boot of a test run waits for nobody but the servers, so a minute is long past any working boot.
constexpr auto kBootLimit = std::chrono::seconds(60);
constexpr std::chrono::milliseconds kBootWorkWait{2};
// The module the takeover requires (the lifecycle bridge's entry module).
const std::string kEntryModule = "GameMgr";

// The game's scripts, except that the takeover's require of the entry module gets an empty module:
// the tests start from a booted shell with no game flow running. Later requires of it (a test that
// wants the game's own entry module) reach the game's source.
class TestScriptSource : public ITextFileCache {
public:
    static std::shared_ptr<ITextFileCache> Install(std::shared_ptr<ITextFileCache> game) {
        auto source = std::make_shared<TestScriptSource>(std::move(game));
        source->InstallAsLoader();
        return source;
    }
    explicit TestScriptSource(std::shared_ptr<ITextFileCache> game) : game_(std::move(game)) {}

    std::optional<Bytes> LoadFileContent(const std::string& name) override {
        if (!entryServed_ && name == kEntryModule) {
            entryServed_ = true;
            const std::string standIn = "-- the test run starts no game flow\n";
            return Bytes(standIn.begin(), standIn.end());
        }
        return game_->LoadFileContent(name);
    }
    void Close() override {
        game_->Close();
        UninstallAsLoader();
    }
    std::optional<LoadFailure> Failure() const override { return game_->Failure(); }

private:
    std::shared_ptr<ITextFileCache> game_;
    bool entryServed_ = false;
};

// A data folder of the run's own, removed at its end: the settings store and the content cache start
// empty, so every run of the tests starts from the same state.
class ScratchData {
public:
    ScratchData() {
        std::string pattern = (fs::temp_directory_path() / "vok-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp");
        path_ = pattern;
    }
    ~ScratchData() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    ScratchData(const ScratchData&) = delete;
    ScratchData& operator=(const ScratchData&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// The engine log goes to the data folder's file only while the tests run: the report is the output,
// and a failure shows the lines its test logged.
struct QuietStderr {
    QuietStderr() { engine::log::SetStderr(false); }
    ~QuietStderr() { engine::log::SetStderr(true); }
};

void ReportBootFailure(std::ostream& out, const std::string& why, const engine::log::Capture& log) {
    out << "the game did not boot: " << why << "\n";
    std::vector<engine::log::Line> lines;
    for (const engine::log::Line& l : log.Lines())
        if (l.level != engine::log::Level::Info) lines.push_back(l);
    const std::size_t first = lines.size() > 40 ? lines.size() - 40 : 0;
    for (std::size_t i = first; i < lines.size(); ++i)
        out << "    " << engine::log::LevelName(lines[i].level) << " " << lines[i].text << "\n";
    PrintCounts(out, {0, 1, 0});
}

}  // namespace

int RunScriptTests(const AppOptions& given, std::ostream& out) {
    ScriptTestOptions tests;
    tests.path = given.test;
    tests.filter = given.testFilter;
    tests.frameTime = static_cast<float>(1.0 / given.fps);
    ScriptTestFiles(tests.path);  // nothing to test: say so before booting

    std::optional<ScratchData> scratch;
    AppOptions options = given;
    options.headless = true;
    if (options.data.empty()) options.data = scratch.emplace().path().string();
    QuietStderr quiet;
    App app(options);
    engine::Engine& e = app.engine();

    auto pointer = std::make_unique<engine::ScriptedInputSource>(options.touch);
    engine::ScriptedInputSource* pointerSource = pointer.get();
    app.input().SetSource(std::move(pointer));  // before the first frame: the input manager reads it then

    BootSettings& settings = app.launcher().settings;
    settings.scriptSource = [game = settings.scriptSource](const std::string& diskPath,
                                                           std::function<void()> done) {
        return TestScriptSource::Install(game ? game(diskPath, std::move(done))
                                              : RelLuaFileCache::Create(diskPath, std::move(done)));
    };

    auto waitForWork = [&app](std::chrono::milliseconds max) {
        if (engine::catalog::AssetCatalog* catalog = app.catalog())
            catalog->WaitForWork(max);  // which waits on the network too
        else if (app.http().Active() > 0)
            app.http().Wait(max);
    };

    Launcher& launcher = app.launcher();
    {
        engine::log::Capture bootLog;
        const auto deadline = std::chrono::steady_clock::now() + kBootLimit;
        while (!launcher.gameObject()->GetComponent<Script>()) {
            std::string why;
            if (!launcher.startupError().empty())
                why = "the loading screen says: " + launcher.startupError();
            else if (quit_signals::Received())
                why = "interrupted";
            else if (std::chrono::steady_clock::now() > deadline)
                why = "the scripts did not take over within " + std::to_string(kBootLimit.count()) + " s";
            if (!why.empty()) {
                ReportBootFailure(out, why, bootLog);
                return 1;
            }
            e.Step(tests.frameTime);
            waitForWork(kBootWorkWait);
        }
    }

    engine::lua::Env& env = LuaScriptMgr::Instance->Env();
    env.DoString("package.loaded['" + kEntryModule + "'] = nil", "=vok test runner");
    // Modules of the test folder (shared helpers) can be required beside the game's.
    auto helpers = std::make_shared<DevTextFileCache>(
        (fs::is_directory(tests.path) ? tests.path : tests.path.parent_path()).string());
    env.AddSearcher([helpers](const std::string& name) -> std::optional<std::string> {
        std::string file = name;
        std::replace(file.begin(), file.end(), '.', '/');
        auto bytes = helpers->LoadFileContent(file + ".lua");
        if (!bytes) return std::nullopt;
        return std::string(bytes->begin(), bytes->end());
    });

    quit_signals::SetScripts(&env);
    ScriptTestSuite::Host host;
    host.engine = &e;
    host.env = &env;
    host.pointer = pointerSource;
    host.touch = options.touch;
    host.waitForWork = waitForWork;
    host.stopRequested = [] { return quit_signals::Received() != 0; };
    ScriptTestCounts counts = ScriptTestSuite(host, tests, out).Run();
    quit_signals::SetScripts(nullptr);
    e.Quit();
    return counts.failed > 0 ? 1 : 0;
}
