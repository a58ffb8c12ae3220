// The whole boot against the dev server on loopback: the start scene, the services in order, the two
// start-up requests one after the other, the loading bar, the takeover and what the scripts receive.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/start_scene.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/crypto/crypto.h"
#include "engine/http/http_client.h"
#include "engine/lua/env.h"
#include "engine/lua/error.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "shell/audio/audio_player.h"
#include "shell/boot/launcher.h"
#include "shell/devices/android_devices.h"
#include "shell/diag/fps_updater.h"
#include "shell/input/input_manager.h"
#include "shell/net/game_utils.h"
#include "shell/net/local_net_data.h"
#include "shell/net/net_logic.h"
#include "shell/script/lua_script_mgr.h"
#include "shell/script/script.h"
#include "shell/script/text_file_cache.h"
#include "shell/services/shell_services.h"
#include "tests/app/boot/boot_fixture.h"
#include "tests/tools/devserver/test_server.h"

using boottest::Boot;
using boottest::IndexOf;

namespace fs = std::filesystem;

TEST(BootEndToEnd, BootsToTheTakeoverWithTheRequestsInOrderAndTheBarAtHalf) {
    engine::log::Capture cap;
    Boot b(R"({"env":"test","gameVoice":"true","accessKey":"0123456789abcdef0123456789abcdef_42"})");
    ASSERT_TRUE(b.Run([&] { return b.TookOver(); }));
    b.Frames(3);  // a few frames after the takeover

    auto lines = cap.Texts();
    std::size_t start = IndexOf(lines, "Launcher:Start");
    std::size_t sendConfig = IndexOf(lines, "Net : send", start);
    std::size_t gotConfig = IndexOf(lines, "Net : receive success", sendConfig);
    std::size_t sendMessage = IndexOf(lines, "Net : send", gotConfig + 1);
    std::size_t init = IndexOf(lines, "T:gameInit 50", sendMessage);
    std::size_t started = IndexOf(lines, "T:Start", init);
    ASSERT_LT(started, lines.size()) << "the boot did not reach Start";
    EXPECT_NE(lines[sendConfig].find("/game/config"), std::string::npos);
    EXPECT_NE(lines[sendMessage].find("/game/message"), std::string::npos);
    // The message request waited for the configuration answer: nothing named it before its send line.
    EXPECT_EQ(IndexOf(lines, "/game/message"), sendMessage);

    // The bar is sampled once a frame, and on a busy machine two steps can finish within one frame, so
    // it must climb from 0 in whole sixths and stop at one half, but it may skip a sixth.
    ASSERT_GE(b.bar.size(), 2u);
    EXPECT_FLOAT_EQ(b.bar.front(), 0.0f);
    EXPECT_FLOAT_EQ(b.bar.back(), 0.5f);
    for (std::size_t i = 1; i < b.bar.size(); ++i) {
        EXPECT_GT(b.bar[i], b.bar[i - 1]) << i;
        float sixths = b.bar[i] * 6.0f;
        EXPECT_NEAR(sixths, std::round(sixths), 1e-4f) << i;
    }

    EXPECT_EQ(b.launcher->gameObject()->GetComponents<Script>().size(), 1u);
    EXPECT_TRUE(static_cast<bool>(b.launcher->_LuaFuncDevicesEvent));
    EXPECT_FALSE(b.launcher->ConfigData.empty());
    EXPECT_NE(b.launcher->UserLocalData.find("nickname"), std::string::npos);
    EXPECT_EQ(b.host->AsyncFunctions(), std::vector<std::string>{"hideLoading"});
    // The access key reaches no log line.
    EXPECT_FALSE(cap.Contains("0123456789abcdef0123456789abcdef"));
}

// What the boot's own steps never look at: the main camera is found by its tag, only the frame meter
// draws with an outline of its own, and the simulated user's access key reaches the store from the
// configuration although the scene file carries none.
TEST(BootEndToEnd, TheStartSceneFileHasTheMainCameraTheOutlinedMeterAndTheConfiguredKey) {
    boottest::BootOptions options;
    options.accessKey = "0123456789abcdef0123456789abcdef_7";
    Boot b(R"({"env":"test"})", "", options);
    b.Frames(1);
    engine::Camera* camera = engine::Camera::main();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->gameObject()->Name(), "Main Camera");

    auto* meter = b.launcher->FPSCanvas->GetComponent<FpsUpdater>();
    ASSERT_TRUE(meter && meter->fpsText);
    ASSERT_NE(meter->fpsText->material(), nullptr);
    EXPECT_TRUE(meter->fpsText->material()->IsKeywordEnabled("OUTLINE_ON"));
    EXPECT_FLOAT_EQ(meter->fpsText->material()->GetFloat("_OutlineWidth"), 0.4f);
    auto* title = b.launcher->BaseCanvas->transform()->Find("TitlePanel/Title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->gameObject()->GetComponent<engine::Text>()->material(), nullptr);

    EXPECT_NE(b.launcher->LocalNetData->Get("AccessKey").find(options.accessKey), std::string::npos);
}

// The configuration may spell the simulated user's key with anything a TOML string holds; the canned
// text it goes into is JSON, so the key arrives as it was written and the boot goes on.
TEST(BootEndToEnd, TheConfiguredAccessKeyReachesTheSimulatedHostWhateverItsCharacters) {
    for (std::string key : {"0123456789abcdef_7\"quoted\"", "0123456789abcdef_7\\back", "0123_7\nline"}) {
        boottest::BootOptions options;
        options.fakeHost = true;
        options.accessKey = key;
        Boot b(R"({"env":"test"})", "", options);
        b.Frames(1);
        ASSERT_TRUE(b.launcher->devices) << key;
        EXPECT_EQ(b.launcher->devices->GetAccessKey(), key);
        EXPECT_TRUE(Launcher::NetLogic) << "the boot stopped before the request queue for " << key;
    }
}

TEST(BootEndToEnd, SoundSettingAndEnvironmentDecideVolumesConsoleAndMeter) {
    struct Case {
        const char* listing;
        float volume;
        bool debugShown;
    };
    const Case cases[] = {
        {R"({"gameVoice":"TRUE"})", 1.0f, true},
        {R"({"gameVoice":"false","env":"debug"})", 0.0f, true},
        {R"({"gameVoice":"0","env":"adLog"})", 0.0f, true},
        {R"({"gameVoice":"","env":"anything"})", 0.0f, true},
        {R"({"env":"production"})", 1.0f, false},
    };
    for (const Case& c : cases) {
        Boot b(c.listing);
        b.Frames(1);  // Start has run
        EXPECT_FLOAT_EQ(b.launcher->AudioPlayer->BgmVolume(), c.volume) << c.listing;
        EXPECT_FLOAT_EQ(b.launcher->AudioPlayer->EffectVolume(), c.volume) << c.listing;
        EXPECT_EQ(b.launcher->DebugConsole->activeSelf(), c.debugShown) << c.listing;
        EXPECT_EQ(b.launcher->FPSCanvas->activeSelf(), c.debugShown) << c.listing;
    }
}

TEST(BootEndToEnd, AConfigurationAnswerWithoutResultLeavesTheBootLoading) {
    engine::log::Capture cap;
    // Every request reaches the message route, whose answer has no "result".
    auto probe = testing_devserver::StartServer();
    Boot b("{}", probe->BaseUrl() + "/vantigo/game/message?to=");
    // The message request follows the failed configuration handling in the queue and completes.
    ASSERT_TRUE(b.Run([&] { return !b.launcher->UserLocalData.empty(); }));
    b.Frames(10);
    EXPECT_FALSE(b.TookOver());
    EXPECT_FALSE(b.launcher->parallelTask().isComplete);
    EXPECT_TRUE(b.launcher->ConfigData.empty());
    // Scripts and message are done, the configuration is not: two of three at half the bar.
    EXPECT_FLOAT_EQ(b.launcher->loadingFillBar->fillAmount(), 1.0f / 3.0f);
    EXPECT_TRUE(cap.Contains(engine::log::Level::Error, "result"));
    EXPECT_EQ(b.launcher->startupError(), Launcher::kServerAnswerUnreadable);
}

TEST(BootEndToEnd, AServerThatCannotBeReachedShowsTheRetryLine) {
    Boot b("{}", "http://127.0.0.1:1/vantigo");  // nothing listens there
    ASSERT_TRUE(b.Run([&] { return Launcher::NetLogic && Launcher::NetLogic->Held(); }));
    b.Frames(2);
    EXPECT_TRUE(b.launcher->serverErrorPanel->activeSelf());
    EXPECT_EQ(b.launcher->startupError(), Launcher::kServerUnreachable);
    EXPECT_FALSE(b.TookOver());
}

TEST(BootEndToEnd, TheTitleScreensButtonPlaysASignedSimulatedAdvert) {
    engine::log::Capture cap;
    Boot b(R"({"gameVoice":"true"})", "", boottest::DemoGame());
    ASSERT_TRUE(b.Run([&] { return b.TookOver(); }));
    b.Frames(2);
    engine::GameObject* title = engine::GameObject::Find("TitlePanel");
    ASSERT_TRUE(title) << "GameMgr did not show the title screen";
    auto* button = title->transform()->Find("Button_advert")->gameObject()->GetComponent<engine::Button>();
    button->Press();
    auto* reward = title->transform()->Find("RewardText")->gameObject()->GetComponent<engine::Text>();
    // The panel shows for 0.5 s, then the signed call goes to the dev server, which checks the sign.
    ASSERT_TRUE(b.Run([&] { return !reward->text().empty(); })) << "no reward arrived";
    EXPECT_EQ(reward->text(), "Reward: 100 coins, red bag 5");
    // Then the scripts save the reward.
    ASSERT_TRUE(b.Run([&] { return cap.Contains("GameMgr: reward saved"); }));
    auto log = b.server->Log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_NE(log[log.size() - 2].path.find("/look/ad/video"), std::string::npos);
    EXPECT_EQ(log[log.size() - 2].status, 200);
    EXPECT_EQ(log.back().path, "/vantigo/game/sync");
    EXPECT_FALSE(engine::GameObject::Find("AdsPanel"));  // hidden again
    EXPECT_FALSE(cap.Contains("0123456789abcdef0123456789abcdef"));
}

// After the takeover a call that fails three times holds the queue until Retry: the demo scripts
// offer to try again, for the simulated host's advert call (of which they hear through the
// advert-failed event) as for a call of their own (through its fail callback). Their button sends
// the held call again and the game goes on; the advert panel is never left up.
TEST(BootEndToEnd, AFailedServerCallAfterTheTakeoverIsOfferedToTryAgain) {
    engine::log::Capture cap;
    Boot b(R"({"gameVoice":"true"})", "", boottest::DemoGame());
    ASSERT_TRUE(b.Run([&] { return b.TookOver(); }));
    b.Frames(2);
    engine::GameObject* title = engine::GameObject::Find("TitlePanel");
    ASSERT_TRUE(title);
    auto* advert = title->transform()->Find("Button_advert")->gameObject()->GetComponent<engine::Button>();
    auto* reward = title->transform()->Find("RewardText")->gameObject()->GetComponent<engine::Text>();
    auto prompt = [] { return engine::GameObject::Find("TryAgainPanel"); };
    auto tryAgain = [&] {
        return prompt()->transform()->Find("Button_tryAgain")->gameObject()->GetComponent<engine::Button>();
    };

    // The advert call fails three times.
    b.server->Inject({devserver::FaultKind::Fail, 503, {}}, 3);
    advert->Press();
    ASSERT_TRUE(b.Run([&] { return prompt() != nullptr; })) << "no prompt after the failed advert";
    EXPECT_FALSE(engine::GameObject::Find("AdsPanel"));
    EXPECT_EQ(reward->text(), "The advert did not finish");
    EXPECT_TRUE(Launcher::NetLogic->Held());
    // A second advert meanwhile fails at once instead of waiting under its panel.
    advert->Press();
    ASSERT_TRUE(b.Run([&] { return cap.Count("GameMgr: event callNativeVideo") == 2; }));
    b.Frames(2);
    EXPECT_FALSE(engine::GameObject::Find("AdsPanel"));

    // Try again: the held advert call goes out again and earns its reward; then the reward is saved,
    // and that call fails three times in its turn.
    b.server->ClearLog();
    b.server->Inject({devserver::FaultKind::Delay, 0, {}});  // the advert call, answered as usual
    b.server->Inject({devserver::FaultKind::Fail, 500, {}}, 3);
    tryAgain()->Press();
    EXPECT_FALSE(prompt());
    auto sync = [&] {
        std::size_t n = 0;
        for (auto& e : b.server->Log()) n += e.path == "/vantigo/game/sync";
        return n;
    };
    ASSERT_TRUE(b.Run([&] { return reward->text().rfind("Reward:", 0) == 0; }));
    ASSERT_TRUE(b.Run([&] { return prompt() != nullptr; })) << "no prompt after the failed save";
    EXPECT_EQ(sync(), 3u);
    auto* message = prompt()->transform()->Find("Message")->gameObject()->GetComponent<engine::Text>();
    EXPECT_NE(message->text().find("could not be saved"), std::string::npos) << message->text();
    tryAgain()->Press();
    ASSERT_TRUE(b.Run([&] { return cap.Contains("GameMgr: reward saved"); }));
    EXPECT_EQ(sync(), 4u);
    EXPECT_FALSE(Launcher::NetLogic->Busy());
}

// What the scripts hold of the services are weak handles: one whose service is gone is refused with
// a Lua error, never followed into freed memory. The device bridge is a component that can be
// destroyed under the running scripts; the request queue and the input manager go with the boot
// component, which only a script environment that outlives it (here one of the test's own) can see.
TEST(BootEndToEnd, AServiceThatIsGoneIsRefusedThroughTheHandlesScriptsHold) {
    Boot b(R"({"env":"test"})");
    ASSERT_TRUE(b.Run([&] { return b.TookOver(); }));
    auto lastError = [](engine::lua::Env& env, const std::string& chunk) -> std::string {
        try {
            env.DoString(chunk, "test");
        } catch (const engine::lua::Error& e) {
            return e.message();
        }
        return "(no error)";
    };

    engine::lua::Env& scripts = b.launcher->luaScriptMgr()->Env();
    scripts.DoString("bridge = Launcher.Instance.devices; assert(bridge:GetENV() == 'test')", "test");
    engine::Destroy(b.launcher->devices.object());
    b.Frame();
    EXPECT_FALSE(b.launcher->devices);
    EXPECT_NE(lastError(scripts, "bridge:GetENV()").find("attempt to use a destroyed AndroidDevices"),
              std::string::npos);
    scripts.DoString("assert(Launcher.Instance.devices == nil)", "test");

    engine::lua::Env outliving;
    outliving.DoString("queue, input = Launcher.NetLogic, Launcher.inputManager", "test");
    outliving.DoString("assert(tostring(queue):find('NetLogic') and tostring(input):find('InputManager'))",
                       "test");
    b.app.Shutdown();
    EXPECT_FALSE(Launcher::NetLogic);
    EXPECT_FALSE(Launcher::inputManager);
    EXPECT_EQ(ShellServices::Current(), nullptr);
    EXPECT_NE(lastError(outliving, "return queue.name").find("attempt to use a destroyed NetLogic"),
              std::string::npos);
    EXPECT_NE(lastError(outliving, "return input.name").find("attempt to use a destroyed InputManager"),
              std::string::npos);
    outliving.DoString("assert(Launcher.NetLogic == nil and Launcher.inputManager == nil)", "test");
}

// The server key of the configuration is the one every sign of the run is made with: the holder of
// its private half reads the sign, the holder of the development key does not.
TEST(BootEndToEnd, SignsAreMadeWithTheConfiguredServerKey) {
    using namespace engine::crypto;
    auto server = RsaPrivateKey::Generate(512);
    boottest::BootOptions options;
    options.fakeHost = true;
    options.accessKey = "0123456789abcdef0123456789abcdef_4242";
    Boot b("{}", "", options);
    b.launcher->settings.net.serverPublicKey = Base64Encode(server.PublicKey().ToDer());
    b.Frames(1);

    const auto cipher = Base64Decode(GameUtils::GenSign("101", "0"));
    const std::string text = AsText(server.DecryptPkcs1v15(cipher));
    EXPECT_EQ(text.rfind("4242-", 0), 0u) << text;
    std::ifstream pem(testing_devserver::SourceDir() / "game" / "server" / "dev_rsa_private.pem");
    std::stringstream devPem;
    devPem << pem.rdbuf();
    std::string withDevKey;
    try {
        withDevKey = AsText(RsaPrivateKey::FromPem(devPem.str()).DecryptPkcs1v15(cipher));
    } catch (const std::exception&) {
        withDevKey = "(refused)";
    }
    EXPECT_NE(withDevKey, text);
}
