// Every way the boot can stop before the scripts take over, as the player meets it: the loading
// screen says what failed in the player's words, offers Retry where trying again can help, and the
// boot goes on once the retried step works; the log says why in technical terms.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/catalog/catalog.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "shell/boot/launcher.h"
#include "shell/net/net_logic.h"
#include "tests/app/boot/boot_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/pack/pack.h"

using boottest::Boot;
using devserver::Fault;
using devserver::FaultKind;

namespace fs = std::filesystem;

namespace {

// What the loading screen shows about a boot that cannot go on.
struct Screen {
    bool shown = false;
    std::string message;
    bool retry = false;
};

Screen LoadingScreen(Launcher& l) {
    Screen s;
    engine::GameObject* panel = l.serverErrorPanel.Get();
    if (!panel || !panel->activeInHierarchy()) return s;
    s.shown = true;
    s.message = panel->transform()->Find("Message")->gameObject()->GetComponent<engine::Text>()->text();
    s.retry = panel->transform()->Find("Button_retry")->gameObject()->activeInHierarchy();
    return s;
}

std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void PressRetry(Launcher& l) {
    l.serverErrorPanel->transform()
        ->Find("Button_retry")
        ->gameObject()
        ->GetComponent<engine::Button>()
        ->Press();
}

TEST(StartupFailure, AStartUpRequestThatFailsForGoodSaysWhyAndRetrySendsItAgain) {
    struct Case {
        const char* name;
        Fault fault;
        std::string message;
        std::string logged;
    };
    const Case cases[] = {
        {"dropped", {FaultKind::Drop}, Launcher::kServerUnreachable, "ConnectionError"},
        {"error status", {FaultKind::Fail, 503, {}}, Launcher::kServerTrouble, "HTTP status 503"},
        {"not HTTP", {FaultKind::Garbage}, Launcher::kServerAnswerUnreadable, "DataProcessingError"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::log::Capture cap;
        Boot b(R"({"env":"test"})");
        b.server->Inject(c.fault, 3);
        ASSERT_TRUE(b.Run([&] { return LoadingScreen(*b.launcher).shown; }));
        Screen s = LoadingScreen(*b.launcher);
        EXPECT_EQ(s.message, c.message);
        EXPECT_TRUE(s.retry);
        EXPECT_TRUE(cap.Contains(engine::log::Level::Warning, c.logged));
        EXPECT_FALSE(b.TookOver());

        PressRetry(*b.launcher);
        EXPECT_FALSE(LoadingScreen(*b.launcher).shown);
        ASSERT_TRUE(b.Run([&] { return b.TookOver(); }));
        EXPECT_FALSE(LoadingScreen(*b.launcher).shown);
    }
}

// A captive portal answers the configuration request with 200 and a page of its own.
TEST(StartupFailure, AConfigurationAnswerThatIsNotJsonSaysSoAndRetryAsksAgain) {
    engine::log::Capture cap;
    Boot b(R"({"env":"test"})");
    b.server->Inject({FaultKind::NotJson});
    ASSERT_TRUE(b.Run([&] { return LoadingScreen(*b.launcher).shown; }));
    Screen s = LoadingScreen(*b.launcher);
    EXPECT_EQ(s.message, Launcher::kServerAnswerUnreadable);
    EXPECT_TRUE(s.retry);
    EXPECT_TRUE(cap.Contains(engine::log::Level::Error, "the configuration answer cannot be used"));
    // The message request went on behind it.
    ASSERT_TRUE(b.Run([&] { return !b.launcher->UserLocalData.empty(); }));
    EXPECT_TRUE(b.launcher->ConfigData.empty());

    PressRetry(*b.launcher);
    ASSERT_TRUE(b.Run([&] { return b.TookOver(); }));
    EXPECT_FALSE(b.launcher->ConfigData.empty());
}

TEST(StartupFailure, AMalformedDeviceListingSaysSoAndRetryListsAgain) {
    engine::log::Capture cap;
    Boot b("{\"env\":");  // cut short
    b.Frames(2);
    Screen s = LoadingScreen(*b.launcher);
    EXPECT_TRUE(s.shown);
    EXPECT_EQ(s.message, Launcher::kDeviceInfoUnreadable);
    EXPECT_TRUE(s.retry);
    EXPECT_TRUE(cap.Contains(engine::log::Level::Error, "device listing"));
    EXPECT_EQ(b.host->AsyncFunctions(), std::vector<std::string>{"hideLoading"})
        << "the host's own screen goes";
    EXPECT_FALSE(Launcher::NetLogic);

    b.host->listing = R"({"env":"test"})";
    PressRetry(*b.launcher);
    ASSERT_TRUE(b.Run([&] { return b.TookOver(); }));
    EXPECT_EQ(b.host->AsyncFunctions(), std::vector<std::string>{"hideLoading"}) << "told once";
}

TEST(StartupFailure, AnEntryModuleThatFailsSaysTheGameCannotStart) {
    boottest::BootOptions options;
    testing_support::TempDir scripts("broken");
    std::ofstream(scripts / "GameMgr.lua") << "error('broken content')";
    options.scriptsFolder = scripts.string();
    Boot b(R"({"env":"test"})", "", options);
    ASSERT_TRUE(b.Run([&] { return LoadingScreen(*b.launcher).shown; }));
    EXPECT_EQ(LoadingScreen(*b.launcher).message, Launcher::kCannotStart);
    EXPECT_FALSE(LoadingScreen(*b.launcher).retry);
}

// The release scripts from a content server: a tiny game packed into a folder the dev server serves.
struct ReleaseContent {
    testing_support::TempDir dir{"content"};
    fs::path bundle;  // the scripts' bundle as served
    std::string publicKey;

    ReleaseContent() {
        fs::create_directories(dir / "game" / "lua");
        std::ofstream(dir / "game" / "lua" / "GameMgr.lua") << boottest::kGameMgr;
        Pack("Lua");
    }
    ~ReleaseContent() { fs::remove_all(dir); }

    // Packs the scripts under `label` into the served folder.
    void Pack(const std::string& label) {
        std::ofstream(dir / "game" / "content.json")
            << R"({"bundles": [{"name": "lua", "assets": [{"files": "lua/*.lua", "type": "text", "labels": [")"
            << label << R"("]}]}]})";
        pack::Options o;
        o.gameDir = dir / "game";
        o.outDir = dir / "served" / "v1";
        o.keyFile = dir / "key";
        publicKey = pack::Pack(o).publicKey;
        for (auto& e : fs::directory_iterator(o.outDir))
            if (e.path().filename().string().rfind("lua", 0) == 0) bundle = e.path();
    }

    // A content server for the served folder.
    devserver::Options ServerOptions() const {
        auto o = testing_devserver::TestOptions();
        o.contentDir = dir / "served";
        return o;
    }

    // A catalog over the content at `base` (a folder URL) with an empty cache, for the boot's engine.
    std::unique_ptr<engine::catalog::AssetCatalog> Catalog(Boot& b, const std::string& base) {
        engine::catalog::CatalogOptions co;
        co.remoteLoadPath = base;
        co.publicKey = publicKey;
        co.cacheDir = dir / "cache";
        co.http = &b.http;
        b.launcher->settings.scriptSource = nullptr;  // the release source
        return std::make_unique<engine::catalog::AssetCatalog>(co);
    }
};

// With nothing cached, the run has no list of its content until the content server answers: Retry reads
// the catalog again, and the boot goes on once the server is back.
TEST(StartupFailure, AContentServerThatCannotBeReachedWithNothingCachedSaysSoAndRetryReadsItsCatalogAgain) {
    engine::log::Capture cap;
    ReleaseContent content;
    auto o = content.ServerOptions();
    auto contentServer = testing_devserver::StartServer(o);
    o.port = contentServer->Port();
    const std::string base = contentServer->BaseUrl() + "/content/v1/";
    contentServer->Stop();

    Boot b(R"({"env":"test"})");
    auto catalog = content.Catalog(b, base);
    ASSERT_TRUE(b.Run([&] { return LoadingScreen(*b.launcher).shown; }));
    Screen s = LoadingScreen(*b.launcher);
    EXPECT_EQ(s.message, Launcher::kContentUnavailable);
    EXPECT_TRUE(s.retry);
    EXPECT_TRUE(cap.Contains(engine::log::Level::Error, "the scripts could not be loaded"));
    EXPECT_TRUE(cap.Contains(engine::log::Level::Error, "could not be fetched"));

    // Still away: the same screen again.
    PressRetry(*b.launcher);
    EXPECT_FALSE(LoadingScreen(*b.launcher).shown);
    ASSERT_TRUE(b.Run([&] { return LoadingScreen(*b.launcher).shown; }));
    EXPECT_EQ(LoadingScreen(*b.launcher).message, Launcher::kContentUnavailable);
    EXPECT_TRUE(LoadingScreen(*b.launcher).retry);

    contentServer = testing_devserver::StartServer(o);
    PressRetry(*b.launcher);
    ASSERT_TRUE(b.Run([&] { return b.TookOver(); }));
    EXPECT_FALSE(LoadingScreen(*b.launcher).shown);
    EXPECT_TRUE(cap.Contains("T:Start"));
}

// Content whose catalog was read but lists no scripts: neither the connection nor a retry can help.
TEST(StartupFailure, ContentWithoutScriptsSaysTheGameCannotStart) {
    ReleaseContent content;
    content.Pack("NotLua");
    auto contentServer = testing_devserver::StartServer(content.ServerOptions());
    Boot b(R"({"env":"test"})");
    auto catalog = content.Catalog(b, contentServer->BaseUrl() + "/content/v1/");
    ASSERT_TRUE(b.Run([&] { return LoadingScreen(*b.launcher).shown; }));
    EXPECT_EQ(LoadingScreen(*b.launcher).message, Launcher::kCannotStart);
    EXPECT_FALSE(LoadingScreen(*b.launcher).retry);
}

TEST(StartupFailure, ABundleThatFailsItsHashSaysSoAndRetryDownloadsItAgain) {
    engine::log::Capture cap;
    ReleaseContent content;
    ASSERT_FALSE(content.bundle.empty());
    const std::string good = ReadBytes(content.bundle);
    std::string bad = good;
    bad[bad.size() / 2] ^= 0x5a;  // same size, other bytes
    std::ofstream(content.bundle, std::ios::binary | std::ios::trunc) << bad;

    auto contentServer = testing_devserver::StartServer(content.ServerOptions());
    Boot b(R"({"env":"test"})");
    auto catalog = content.Catalog(b, contentServer->BaseUrl() + "/content/v1/");
    ASSERT_TRUE(b.Run([&] { return LoadingScreen(*b.launcher).shown; }));
    Screen s = LoadingScreen(*b.launcher);
    EXPECT_EQ(s.message, Launcher::kContentDownloadFailed);
    EXPECT_TRUE(s.retry);
    EXPECT_TRUE(cap.Contains(engine::log::Level::Error, "SHA-256"));

    std::ofstream(content.bundle, std::ios::binary | std::ios::trunc) << good;
    PressRetry(*b.launcher);
    ASSERT_TRUE(b.Run([&] { return b.TookOver(); }));
    EXPECT_TRUE(cap.Contains("T:Start"));
}

}  // namespace
