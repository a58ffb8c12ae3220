// The demo game recorded against the dev server (its boot, clicks on the title's button, rewarded
// adverts with their signed server calls) plays back with no server at all to the state it ended in.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "app/app_core.h"
#include "app/main_loop.h"
#include "app/options.h"
#include "app/run_session.h"
#include "app/run_tape.h"
#include "app/summary.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/input/scripted_source.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "shell/boot/launcher.h"
#include "shell/script/text_file_cache.h"
#include "tests/engine/ui/headless_screen.h"
#include "tests/tools/devserver/test_server.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

fs::path Scratch(const std::string& what) {
    return fs::temp_directory_path() / ("vok-replay-" + what + "-" + std::to_string(::getpid()));
}

// One run of the demo game as the app makes it, with the recording or replay of `options` around it:
// the windowless core, a headless screen with the user interface, the input, the simulated host and the
// demo scripts from a folder.
struct GameRun {
    std::unique_ptr<RunSession> session;  // outlives the run, as the app's does
    AppCore core;
    engine::test::HeadlessScreen screen;
    std::unique_ptr<engine::Input> input;
    Launcher* launcher = nullptr;
    engine::ScriptedInputSource* pointer = nullptr;  // the test's hand, recorded; null in a replay

    GameRun(AppOptions& options, const fs::path& scripts, const std::string& server)
        : session(RunSession::For(options)) {
        fs::create_directories(options.data);
        session->Start(options.data, core.engine(), core.http());
        screen.Open(core.engine(), 432, 936);
        auto hand = std::make_unique<engine::ScriptedInputSource>();
        pointer = session->replaying() ? nullptr : hand.get();
        input = std::make_unique<engine::Input>(session->Input(*screen.window, std::move(hand)));
        core.engine().AddSubsystem(input.get());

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

class ReplayTest : public ::testing::Test {
protected:
    fs::path dir = Scratch("demo");
    fs::path scripts = dir / "lua";
    fs::path tape = dir / "run.rec";

    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy(testing_devserver::SourceDir() / "game" / "lua", scripts, fs::copy_options::recursive);
        // What the title says is the game's state here: the scripts' hook puts it in the digest.
        std::ofstream(scripts / "GameMgr.lua", std::ios::app) << R"(
function gameStateDigest()
    local text = Launcher.Instance.BaseCanvas.transform:Find("TitlePanel/RewardText")
    return { reward = text.gameObject:GetComponent("engine.Text").text, steps = math.random(1000) }
end
)";
    }
    void TearDown() override { fs::remove_all(dir); }

    // Replays `file` with no server; the reward line the title ends with.
    RunSummary Replay(const fs::path& file, std::string* reward = nullptr) {
        AppOptions o;
        o.replay = file.string();
        GameRun run(o, scripts, "http://127.0.0.1:1/vantigo");  // nothing listens there
        EXPECT_TRUE(o.headless);
        RunSummary s = run.Run({});
        if (reward) *reward = run.Reward();
        return s;
    }
};

TEST_F(ReplayTest, TheDemoGameRecordedAgainstTheServerReplaysWithoutItToTheSameState) {
    RunSummary recorded;
    std::string rewardSeen;
    {
        auto server = testing_devserver::StartServer();
        AppOptions o;
        o.record = tape.string();
        o.data = (dir / "data").string();
        GameRun run(o, scripts, server->BaseUrl() + "/vantigo");
        // Two clicks on the title's button, each as a player's press and release once the advert
        // before has ended in a saved reward; then frames until the second reward has been saved.
        int clicks = 0, pressedAt = -1, frame = 0, savedAt = -1;
        engine::log::Capture log;
        LoopOptions loop;
        loop.targetFps = 240;
        loop.frames = 3000;
        loop.stopBefore = [&] {
            ++frame;
            engine::GameObject* button = run.Find("TitlePanel/Button_advert");
            engine::RawInput in;
            const bool ready = clicks < 2 && static_cast<int>(log.Count("GameMgr: reward saved")) == clicks;
            if (button && button->activeInHierarchy() && ready && frame - pressedAt > 30) {
                const engine::UIRect r = button->GetComponent<engine::RectTransform>()->screenRect();
                in.mousePosition = {r.x + r.width / 2, r.y + r.height / 2};
                in.mouseDown[0] = in.mouseHeld[0] = true;
                pressedAt = frame;
                ++clicks;
            } else if (frame == pressedAt + 1) {
                in.mousePosition = engine::Input::mousePosition();
                in.mouseUp[0] = true;
            }
            run.pointer->Push(in);
            return false;
        };
        loop.stopWhen = [&] {
            if (savedAt < 0 && log.Count("GameMgr: reward saved") == 2) savedAt = frame;
            return savedAt >= 0 && frame > savedAt + 5;
        };
        recorded = run.Run(loop);
        rewardSeen = run.Reward();
        ASSERT_GE(savedAt, 0) << "the adverts did not end in a saved reward";
        EXPECT_EQ(log.Count("receive success/look/ad/video"), 2u);
    }
    EXPECT_NE(rewardSeen.find("Reward: 100 coins"), std::string::npos) << rewardSeen;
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
