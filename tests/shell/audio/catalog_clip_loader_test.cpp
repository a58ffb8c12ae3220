// The catalog clip loader against a bundle made by the pack library: one load per key shared by its
// requests, clips held while the loader lives, failures that leave room for a later try, and the music
// of a player that keeps its default loader.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_source.h"
#include "engine/catalog/catalog.h"
#include "engine/catalog/media_types.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/prefs/prefs.h"
#include "shell/audio/audio_clip_loader.h"
#include "shell/audio/audio_player.h"
#include "tests/engine/audio/wav.h"
#include "tests/engine/catalog/content_fixture.h"

namespace {

using engine::AudioClip;
using engine::catalog::AssetCatalog;
using namespace testing_catalog;

class CatalogClipLoaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { engine::catalog::RegisterMediaTypes(); }

    void SetUp() override {
        WriteText(dir / "game/content.json", R"({"bundles": [
            {"name": "sound", "assets": [{"files": "sound/*.wav", "type": "audio", "address": "sound/{name}"}]},
            {"name": "text", "assets": [{"file": "text/note.txt", "type": "text", "address": "text/note"}]}]})");
        fs::create_directories(dir / "game/sound");
        auto wav = wavtest::Wav16(wavtest::Tone(440, 1.5, 8000, 1, 0.5), 8000, 1);
        std::ofstream(dir / "game/sound/tone.wav", std::ios::binary)
            .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
        WriteText(dir / "game/text/note.txt", "not a sound");
        PackInto(dir / "game", dir / "out", dir / "key");
        engine::catalog::CatalogOptions o;
        o.builtinDir = dir / "out";
        catalog = std::make_unique<AssetCatalog>(o);
    }

    bool Pump(const std::function<bool()>& done) { return PumpFrames(engine, *catalog, done); }

    testing_support::TempDir dir;
    engine::Engine engine;
    std::unique_ptr<AssetCatalog> catalog;
};

struct Got {
    int calls = 0;
    AudioClip* clip = nullptr;
    AudioClipDone Done() {
        return [this](AudioClip* c) {
            ++calls;
            clip = c;
        };
    }
};

TEST_F(CatalogClipLoaderTest, OneLoadPerKeyHoldsTheClipUntilTheLoaderGoes) {
    auto loader = std::make_unique<AudioClipLoader>(CatalogClipLoader());
    Got first, second, third;
    (*loader)("sound/tone", first.Done());
    (*loader)("sound/tone", second.Done());
    EXPECT_EQ(first.calls + second.calls, 0);  // never inside the call while the catalog loads
    ASSERT_TRUE(Pump([&] { return first.calls && second.calls; }));
    ASSERT_NE(first.clip, nullptr);
    EXPECT_EQ(first.clip, second.clip);
    EXPECT_NEAR(first.clip->length(), 1.5f, 0.01f);
    EXPECT_EQ(first.clip->frequency(), 8000);

    // Nothing the loader delivered is unused, so a clean-up keeps it.
    engine::Ref<AudioClip> held(first.clip);
    EXPECT_EQ(catalog->UnloadUnusedAssets(), 0);
    ASSERT_TRUE(held);
    (*loader)("sound/tone", third.Done());
    EXPECT_EQ(third.calls, 1);  // already loaded: at once
    EXPECT_EQ(third.clip, first.clip);

    loader.reset();
    EXPECT_EQ(catalog->UnloadUnusedAssets(), 1);
    EXPECT_FALSE(held);
}

TEST_F(CatalogClipLoaderTest, FailedLoadsAreLoggedAndTriedAgainOnTheNextRequest) {
    struct Case {
        const char* key;
        const char* logged;
    };
    const Case cases[] = {{"sound/none", "sound/none"}, {"text/note", "not an audio clip"}};
    AudioClipLoader loader = CatalogClipLoader();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        engine::log::Capture log;
        for (int attempt = 0; attempt < 2; ++attempt) {
            Got got;
            loader(c.key, got.Done());
            ASSERT_TRUE(Pump([&] { return got.calls > 0; }));
            EXPECT_EQ(got.calls, 1);
            EXPECT_EQ(got.clip, nullptr);
        }
        EXPECT_EQ(log.Count(c.logged), 2u);  // the second request was a load of its own
    }
    // The text asset went back to the catalog with its failed request.
    catalog->UnloadUnusedAssets();
    EXPECT_EQ(catalog->LoadedAssetCount(), 0u);
}

TEST_F(CatalogClipLoaderTest, WithoutACatalogTheLoadFailsAtOnceAndIsLogged) {
    catalog.reset();
    engine::log::Capture log;
    Got got;
    CatalogClipLoader()("sound/tone", got.Done());
    EXPECT_EQ(got.calls, 1);
    EXPECT_EQ(got.clip, nullptr);
    EXPECT_TRUE(log.Contains(engine::log::Level::Error, "no asset catalog"));
}

TEST_F(CatalogClipLoaderTest, APlayerWithItsDefaultLoaderPlaysMusicFromTheCatalog) {
    engine::Prefs prefs(dir / engine::Prefs::kFileName);
    // The output of a headless run: the null one, which plays in real time, far within the clip.
    engine::AudioDevice device(engine::AudioDevice::Options::Silent());
    ASSERT_TRUE(device.IsOpen());
    EXPECT_EQ(device.DeviceName(), "No Output");
    auto* go = engine::GameObject::Create("Audio");
    auto* player = go->AddComponent<AudioPlayer>();
    player->Init();
    player->PlayBGM("sound/tone");
    ASSERT_TRUE(Pump([&] { return player->bgm && player->bgm->clip(); }));
    EXPECT_NEAR(player->bgm->clip()->length(), 1.5f, 0.01f);
    EXPECT_TRUE(player->bgm->isPlaying());
    // Gone before the device and the settings store it uses.
    engine::Destroy(go);
    engine.Step(0);
}

}  // namespace
