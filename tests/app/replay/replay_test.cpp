// The demo game recorded against the dev server (its boot and content, clicks on the title's button,
// rewarded adverts with their signed server calls, the guide played to its win, the town and a level's
// first clear) plays back with no server at all to the state it ended in, the level's included.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "app/app_core.h"
#include "app/content_catalog.h"
#include "app/main_loop.h"
#include "app/options.h"
#include "app/run_session.h"
#include "app/run_tape.h"
#include "app/state_digest.h"
#include "app/summary.h"
#include "engine/catalog/catalog.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/input/scripted_source.h"
#include "engine/json/json.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "shell/boot/launcher.h"
#include "shell/script/lua_script_mgr.h"
#include "shell/script/text_file_cache.h"
#include "tests/app/game_content.h"
#include "tests/engine/ui/headless_screen.h"
#include "tests/tools/devserver/test_server.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

fs::path Scratch(const std::string& what) {
    return fs::temp_directory_path() / ("vok-replay-" + what + "-" + std::to_string(::getpid()));
}

// One run of the demo game as the app makes it, with the recording or replay of `options` around it:
// the windowless core, a headless screen with the user interface, the input, the game's content from
// the content server at `content`, the simulated host and the demo scripts from a folder.
struct GameRun {
    std::unique_ptr<RunSession> session;  // outlives the run, as the app's does
    AppCore core;
    engine::test::HeadlessScreen screen;
    std::unique_ptr<engine::Input> input;
    std::unique_ptr<engine::catalog::AssetCatalog> catalog;
    Launcher* launcher = nullptr;
    engine::ScriptedInputSource* pointer = nullptr;  // the test's hand, recorded; null in a replay

    GameRun(AppOptions& options, const fs::path& scripts, const std::string& server, ContentSettings content)
        : session(RunSession::For(options)) {
        fs::create_directories(options.data);
        session->Start(options.data, core.engine(), core.http());
        screen.Open(core.engine(), 432, 936);
        auto hand = std::make_unique<engine::ScriptedInputSource>();
        pointer = session->replaying() ? nullptr : hand.get();
        input = std::make_unique<engine::Input>(session->Input(*screen.window, std::move(hand)));
        core.engine().AddSubsystem(input.get());
        catalog = OpenContentCatalog(std::move(content), core.http(), session.get()).catalog;

        StartSceneOptions scene{R"({"gameVoice":"true"})", "0123456789abcdef0123456789abcdef_4242"};
        std::string test = server, production = "https://example.invalid/vantigo";
        session->Boot(test, production, scene.listDevicesInfo);
        launcher = &core.BuildBoot(scene);
        BootSettings& s = launcher->settings;
        s.hostMode = HostMode::Fake;
        s.fake.presetAccessKey = scene.accessKey;
        s.net.testBaseUrl = test;
        s.net.productionBaseUrl = production;
        s.scriptSeed = session->seed();
        s.scriptSource = [folder = scripts.string()](const std::string&, std::function<void()> done) {
            auto source = InstallDevLuaFileCache(folder);
            done();
            return std::static_pointer_cast<ITextFileCache>(source);
        };
    }
    ~GameRun() {
        core.Shutdown();
        core.engine().RemoveSubsystem(input.get());
        screen.Close();
    }

    RunSummary Run(LoopOptions loop) {
        session->Loop(loop);
        RunSummary summary;
        summary.frames = RunMainLoop(core.engine(), loop);
        session->End(core.engine(), summary);
        return summary;
    }

    engine::GameObject* Find(const std::string& path) {
        engine::Transform* t = launcher->BaseCanvas ? launcher->BaseCanvas->transform()->Find(path) : nullptr;
        return t ? t->gameObject() : nullptr;
    }
    std::string Reward() {
        engine::GameObject* go = Find("TitlePanel/RewardText");
        return go ? go->GetComponent<engine::Text>()->text() : "";
    }
};

// The game's debug query, read by the test's hand to aim its clicks; it changes nothing of the state.
engine::json::Value Query(const std::string& what) {
    LuaScriptMgr* scripts = LuaScriptMgr::Instance;
    if (!scripts) return {};
    scripts->DoString("__test_answer = DebugQuery('" + what + "')", "test");
    const std::string text = scripts->GetFromLua<std::string>("__test_answer");
    scripts->DoString("__test_answer = nil", "test");
    return engine::json::Value::Parse(text);
}

std::string Text(const engine::json::Value* v) {
    return v && v->IsString() ? v->AsString() : "";
}

// A point of the query's answer (top-left pixels) as the input takes it (bottom-left).
std::optional<glm::vec2> PointOf(const engine::json::Value& item, int screenHeight) {
    const engine::json::Value* x = item.Find("x");
    const engine::json::Value* y = item.Find("y");
    if (!x || !y || !x->IsNumber() || !y->IsNumber()) return std::nullopt;
    return glm::vec2(static_cast<float>(x->AsDouble()), static_cast<float>(screenHeight - y->AsDouble()));
}

// Where a player would tap in the level, once it is in play and the row has landed: the heap object
// nearest the camera of the type of the row's first, or of any type for an empty row. Worked out from the
// level's own state rather than the debug query's heap, whose test of what a tap reaches casts rays,
// and a ray syncs the physics world: the recording would step a world the replay does not.
std::optional<glm::vec2> NextPick() {
    LuaScriptMgr* scripts = LuaScriptMgr::Instance;
    if (!scripts) return std::nullopt;
    scripts->DoString(R"(
        local L = require("level").Current()
        local at = ""
        local ready = L ~= nil and L.status == "playing" and L.spawned
        local want
        for _, e in ipairs(ready and L.row.entries or {}) do
            ready = ready and e.landed
            want = want or e.kind
        end
        if ready then
            local cam, best, near = engine.Camera.main, nil, math.huge
            for id, _ in pairs(L.heap) do
                local o = L.objects[id]
                local p = cam:WorldToScreenPoint(o.go.transform.position)
                if (want == nil or o.kind == want) and (p.z < near or (p.z == near and id < best.id)) then
                    best, near = { id = id, p = p }, p.z
                end
            end
            if best then at = string.format("%.3f %.3f", best.p.x, best.p.y) end
        end
        __test_answer = at
    )",
                      "test");
    const std::string at = scripts->GetFromLua<std::string>("__test_answer");
    scripts->DoString("__test_answer = nil", "test");
    float x = 0, y = 0;
    if (std::sscanf(at.c_str(), "%f %f", &x, &y) != 2) return std::nullopt;
    return glm::vec2(x, y);
}

// The centre of the showing, interactable button whose path ends in `path`.
std::optional<glm::vec2> ButtonAt(const std::string& path, int screenHeight) {
    const engine::json::Value all = Query("buttons");
    const engine::json::Value* list = all.Find("buttons");
    if (!list) return std::nullopt;
    for (const engine::json::Value& b : list->elements()) {
        const std::string p = Text(b.Find("path"));
        if (p.size() >= path.size() && p.compare(p.size() - path.size(), path.size(), path) == 0 &&
            b.Find("interactable")->AsBool())
            return PointOf(b, screenHeight);
    }
    return std::nullopt;
}

std::optional<glm::vec2> BuildingAt(const std::string& name, int screenHeight) {
    const engine::json::Value all = Query("buildings");
    const engine::json::Value* list = all.Find("buildings");
    if (!list) return std::nullopt;
    for (const engine::json::Value& b : list->elements())
        if (Text(b.Find("name")) == name) return PointOf(b, screenHeight);
    return std::nullopt;
}

// The hand of the recorded run: a press and a release at a point, then a pause of `settle` frames
// before the next, with each step of the play aiming its own click.
struct Hand {
    explicit Hand(engine::ScriptedInputSource* s) : source(s) {}
    engine::ScriptedInputSource* source;
    int frame = 0, pressedAt = -1000, settle = 30;
    std::optional<glm::vec2> held;

    // Before each frame: the release of the last press, or a press at `aim()` when the pause is over.
    bool Ready() const { return !held && frame - pressedAt > settle; }
    void Frame(const std::function<std::optional<glm::vec2>()>& aim) {
        ++frame;
        engine::RawInput in;
        if (held) {
            in.mousePosition = *held;
            in.mouseUp[0] = true;
            held.reset();
        } else if (std::optional<glm::vec2> at = Ready() && aim ? aim() : std::nullopt) {
            in.mousePosition = *at;
            in.mouseDown[0] = in.mouseHeld[0] = true;
            held = at;
            pressedAt = frame;
        } else {
            in.mousePosition = engine::Input::mousePosition();
        }
        source->Push(in);
    }
};

class ReplayTest : public ::testing::Test {
protected:
    fs::path dir = Scratch("demo");
    fs::path scripts = dir / "lua";
    fs::path tape = dir / "run.rec";
    testing_game::GameContent content;

    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy(testing_devserver::SourceDir() / "game" / "lua", scripts, fs::copy_options::recursive);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Replays `file` with no server; the reward line the title ends with.
    RunSummary Replay(const fs::path& file, std::string* reward = nullptr) {
        AppOptions o;
        o.replay = file.string();
        // Nothing listens at either address.
        GameRun run(o, scripts, "http://127.0.0.1:1/vantigo", content.At("http://127.0.0.1:1"));
        EXPECT_TRUE(o.headless);
        RunSummary s = run.Run({});
        if (reward) *reward = run.Reward();
        return s;
    }
};

TEST_F(ReplayTest, TheDemoGameRecordedAgainstTheServerReplaysWithoutItToTheSameState) {
    RunSummary recorded;
    std::string rewardSeen, stateText;
    {
        devserver::Options served = testing_devserver::TestOptions();
        served.contentDir = content.served();
        auto server = testing_devserver::StartServer(served);
        AppOptions o;
        o.record = tape.string();
        o.data = (dir / "data").string();
        GameRun run(o, scripts, server->BaseUrl() + "/vantigo", content.At(server->BaseUrl()));
        const int height = run.screen.window->Height();
        engine::log::Capture log;
        // The play, step by step, each as a player's clicks: two adverts on the title, each once the
        // one before has ended in a saved reward; Play, which opens the guide on a first start; the
        // guide's six objects; once its win is saved, Next to the town, the shop, its first level, and
        // picks until the first three alike have cleared there.
        int adverts = 0, clears = 0;
        std::size_t step = 0;
        const std::vector<std::function<std::optional<glm::vec2>()>> play = {
            [&]() -> std::optional<glm::vec2> {
                if (static_cast<int>(log.Count("GameMgr: reward saved")) != adverts) return std::nullopt;
                engine::GameObject* button = run.Find("TitlePanel/Button_advert");
                if (!button || !button->activeInHierarchy() || run.launcher->LoadingCanvas->activeSelf())
                    return std::nullopt;
                const engine::UIRect r = button->GetComponent<engine::RectTransform>()->screenRect();
                if (++adverts == 2) ++step;
                return glm::vec2(r.x + r.width / 2, r.y + r.height / 2);
            },
            [&]() -> std::optional<glm::vec2> {
                if (log.Count("GameMgr: reward saved") != 2) return std::nullopt;
                auto at = ButtonAt("TitlePanel/Button_play", height);
                if (at) ++step;
                return at;
            },
            [&]() -> std::optional<glm::vec2> {
                if (log.Contains("GameMgr: level 0 won")) {
                    ++step;
                    return std::nullopt;
                }
                return NextPick();
            },
            [&]() -> std::optional<glm::vec2> {
                if (!log.Contains("GameMgr: progress saved")) return std::nullopt;
                auto at = ButtonAt("WinPanel/Panel/Button_next", height);
                if (at) ++step;
                return at;
            },
            [&]() -> std::optional<glm::vec2> {
                auto at = BuildingAt("Shop", height);
                if (at) ++step;
                return at;
            },
            [&]() -> std::optional<glm::vec2> {
                auto at = ButtonAt("Panel/Row1", height);
                if (at) ++step;
                return at;
            },
            [&]() -> std::optional<glm::vec2> {
                clears = static_cast<int>(log.Count("GameMgr: cleared three"));
                return clears < 3 ? NextPick() : std::nullopt;
            },
        };
        Hand hand(run.pointer);
        int clearedAt = -1;
        LoopOptions loop;
        loop.targetFps = 240;
        loop.frames = 12000;
        loop.stopBefore = [&] {
            hand.Frame(step < play.size() ? play[step] : nullptr);
            return false;
        };
        loop.stopWhen = [&] {
            if (clearedAt < 0 && log.Count("GameMgr: cleared three") == 3) clearedAt = hand.frame;
            return clearedAt >= 0 && hand.frame > clearedAt + 30;
        };
        recorded = run.Run(loop);
        rewardSeen = run.Reward();
        stateText = state_digest::Text(run.core.engine());
        ASSERT_GE(clearedAt, 0) << "the play stopped at step " << step << "\n"
                                << ::testing::PrintToString(log.Texts());
        EXPECT_EQ(log.Count("receive success/look/ad/video"), 2u);
        EXPECT_TRUE(log.Contains("GameMgr: level 1 ready"));
    }
    EXPECT_NE(rewardSeen.find("Reward: 100 coins"), std::string::npos) << rewardSeen;
    // The digest takes the level as the game holds it: its heap by id, type and state, and the row.
    for (const char* part :
         {R"(gameStateDigest()["level"]["id"] = 1)", R"(gameStateDigest()["screen"] = "Level")",
          R"(gameStateDigest()["guideDone"] = true)", R"(["objects"][1]["state"] = )", R"(["row"] = {)",
          R"(gameStateDigest()["coins"] = )"})
        EXPECT_NE(stateText.find(part), std::string::npos)
            << part << "\n"
            << stateText.substr(stateText.find("gameStateDigest"));
    const run_tape::Tape t = run_tape::Tape::Read(tape);
    ASSERT_TRUE(t.digest);
    EXPECT_EQ(*t.digest, recorded.digest);
    EXPECT_EQ(t.frameTimes.size(), recorded.frames);

    engine::log::Capture log;
    std::string reward;
    const RunSummary replayed = Replay(tape, &reward);
    EXPECT_TRUE(replayed.replayMatches) << replayed.replay;
    EXPECT_EQ(replayed.digest, recorded.digest);
    EXPECT_EQ(reward, rewardSeen);
    EXPECT_EQ(replayed.frames, recorded.frames);
    EXPECT_TRUE(log.Contains("GameMgr: level 1 ready"));
    EXPECT_FALSE(log.Contains(engine::log::Level::Warning, "replay:"))
        << ::testing::PrintToString(log.Texts());

    // Without the presses the run goes elsewhere, and the replay says so.
    std::stringstream kept;
    {
        std::ifstream in(tape);
        std::string line;
        while (std::getline(in, line))
            if (line.find("\"input\"") == std::string::npos ||
                line.find("\"down\":[true") == std::string::npos)
                kept << line << "\n";
    }
    const fs::path pressless = dir / "pressless.rec";
    std::ofstream(pressless) << kept.str();
    const RunSummary elsewhere = Replay(pressless);
    EXPECT_FALSE(elsewhere.replayMatches);
    EXPECT_NE(elsewhere.replay.find("differs"), std::string::npos) << elsewhere.replay;
}

}  // namespace
