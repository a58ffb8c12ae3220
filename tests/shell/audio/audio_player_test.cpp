/*
 * Tests the audio player with a clip loader that only parks its requests, so a test decides when
 * each load completes, in what order and whether it fails. PlayBGM and PlayEffect leave a callback
 * in pending_, Complete hands it a clip or null, and Frames advances the game time that timed
 * stops run on. Effect, Pool and SourceCount then look at the numbered effects, the idle sources
 * kept for reuse and the sources on the game object. The last test swaps in the folder loader.
 */
#include "shell/audio/audio_player.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/prefs/prefs.h"
#include "tests/engine/audio/wav.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using engine::AudioClip;
using engine::AudioSource;

// Sources play on the loopback output, which mixes nothing unless asked: a playing source stays
// playing, while the game time that the player's rules use is driven frame by frame.
class AudioPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        prefs_ = std::make_unique<engine::Prefs>(dir_ / engine::Prefs::kFileName);
        device_ = std::make_unique<engine::AudioDevice>(engine::AudioDevice::Options::Loopback(8000, 1));
        ASSERT_TRUE(device_->IsOpen());
        engine_ = std::make_unique<engine::Engine>();
    }
    void TearDown() override {
        // The reverse of SetUp: the engine goes first and takes the player and its sources along
        // while the device and the preferences still exist.
        engine_.reset();
        device_.reset();
        prefs_.reset();
    }

    AudioPlayer* MakePlayer() {
        go_ = engine::GameObject::Create("Audio");
        player_ = go_->AddComponent<AudioPlayer>();
        player_->clipLoader = [this](const std::string& key, AudioClipDone done) {
            pending_.push_back({key, std::move(done)});
        };
        player_->Init();
        return player_;
    }

    AudioClip* Clip(float seconds, const std::string& name = "clip") {
        clips_.push_back(AudioClip::FromSamples(wavtest::Tone(440, seconds, 8000, 1, 0.5), 1, 8000, name));
        return clips_.back().get();
    }

    // Completes the oldest load of `key` still pending.
    void Complete(const std::string& key, AudioClip* clip) {
        // Matches by key and takes the first entry, so of two loads with the same key the one
        // requested earlier is completed first.
        for (auto it = pending_.begin(); it != pending_.end(); ++it) {
            if (it->key == key) {
                // The callback is moved out and its entry erased before the call, because the
                // callback may request another load, and growing pending_ would invalidate the
                // iterator.
                AudioClipDone done = std::move(it->done);
                pending_.erase(it);
                done(clip);
                return;
            }
        }
        FAIL() << "no pending load of " << key;
    }

    void Frames(int n, float dt = 0.25f) {
        for (int i = 0; i < n; ++i) engine_->Step(dt);
    }

    AudioSource* Effect(std::uint32_t number) {
        auto it = player_->playingEffects.find(number);
        return it == player_->playingEffects.end() ? nullptr : it->second.Get();
    }
    // Includes the music source, so three effects with a source each give four.
    std::size_t SourceCount() const { return go_->GetComponents<AudioSource>().size(); }
    std::vector<AudioSource*> Pool() const {
        std::vector<AudioSource*> out;
        for (auto& r : player_->effects) out.push_back(r.Get());
        return out;
    }

    struct Pending {
        std::string key;
        AudioClipDone done;
    };
    testing_support::TempDir dir_{"audioplayer"};
    std::unique_ptr<engine::Prefs> prefs_;
    std::unique_ptr<engine::AudioDevice> device_;
    std::unique_ptr<engine::Engine> engine_;
    // Owns the clips for the whole test. Sources get raw pointers, and as TearDown resets the
    // engine before members are destroyed, the clips outlive them.
    std::vector<std::unique_ptr<AudioClip>> clips_;
    std::vector<Pending> pending_;
    engine::GameObject* go_ = nullptr;
    AudioPlayer* player_ = nullptr;
};

TEST_F(AudioPlayerTest, InitReadsTheStoredVolumesOnce) {
    prefs_->SetFloat("bgmVolume", 0.3f);
    AudioPlayer* p = MakePlayer();
    EXPECT_FLOAT_EQ(p->bgmVolume, 0.3f);
    // Nothing was stored under the effect volume's key, so this is the default.
    EXPECT_FLOAT_EQ(p->effectVolume, 1.0f);
    EXPECT_EQ(AudioPlayer::Instance, p);
    EXPECT_EQ(go_->scene(), engine_->persistentScene());
    ASSERT_TRUE(p->bgm);
    // A second Init (and the one from Start) changes nothing: still one music source.
    prefs_->SetFloat("bgmVolume", 0.9f);
    p->Init();
    Frames(1);
    EXPECT_FLOAT_EQ(p->bgmVolume, 0.3f);
    EXPECT_EQ(SourceCount(), 1u);
}

TEST_F(AudioPlayerTest, EffectNumbersStartAtOneAndAreNeverReused) {
    AudioPlayer* p = MakePlayer();
    EXPECT_EQ(p->PlayEffect("a"), 1u);
    EXPECT_EQ(p->PlayEffect("b"), 2u);
    EXPECT_EQ(p->PlayEffect("c", true), 3u);
    p->StopEffect(2);
    // Number 2 is free again, yet the next is 4: the counter only goes up, so an old number cannot
    // stop a newer effect.
    EXPECT_EQ(p->PlayEffect("d"), 4u);
    p->StopAllEffect();
    EXPECT_EQ(p->PlayEffect("e"), 5u);
    EXPECT_EQ(p->id, 5u);

    // Numbers that are gone, or never were, change nothing.
    auto registered = p->playingEffects.size();
    auto pooled = p->effects.size();
    // 0 was never given out, 2 and 4 have been stopped, and 99 is ahead of the counter.
    for (std::uint32_t n : {0u, 2u, 4u, 99u}) {
        p->StopEffect(n);
        p->QuietEffect(n);
        p->UnQuietEffect(n);
    }
    EXPECT_EQ(p->playingEffects.size(), registered);
    EXPECT_EQ(p->effects.size(), pooled);
}

TEST_F(AudioPlayerTest, StopAllEffectPoolsEverySourceAndTheNextRequestsReuseThem) {
    AudioPlayer* p = MakePlayer();
    p->PlayBGM("music");
    Complete("music", Clip(30, "music"));
    std::vector<AudioSource*> used;
    for (const char* key : {"a", "b", "c"}) {
        auto n = p->PlayEffect(key, true);
        Complete(key, Clip(30, key));
        used.push_back(Effect(n));
        EXPECT_TRUE(used.back()->isPlaying());
    }
    EXPECT_EQ(SourceCount(), 4u);

    p->StopAllEffect();
    EXPECT_TRUE(p->playingEffects.empty());
    // The sources are pooled in the order their effects were started, which the reuse check below
    // relies on.
    EXPECT_EQ(Pool(), used);
    for (auto* s : used) EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(p->bgm->isPlaying());

    // Oldest pooled first; no source is made while the pool has one.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Effect(p->PlayEffect("x")), used[static_cast<std::size_t>(i)]);
    EXPECT_EQ(SourceCount(), 4u);
    EXPECT_TRUE(p->effects.empty());
    // The pool is empty now, so this request has to make a fifth source.
    p->PlayEffect("y");
    EXPECT_EQ(SourceCount(), 5u);
}

TEST_F(AudioPlayerTest, OneShotEffectIsPooledClipLengthPlusHalfASecondOfGameTimeAfterItsLoad) {
    AudioPlayer* p = MakePlayer();
    auto once = p->PlayEffect("hit");
    auto looped = p->PlayEffect("engine", true);
    Frames(3);  // the loads take a while; the clock starts at their completion
    Complete("hit", Clip(2.0f));
    Complete("engine", Clip(2.0f));
    AudioSource* s = Effect(once);
    ASSERT_TRUE(s->isPlaying());

    Frames(5);  // 1.25 s
    // A paused game holds the timed stop.
    engine_->time().timeScale = 0;
    // Twenty frames would be 5 s, but at time scale 0 they add nothing and the clock stays at 1.25
    // s.
    Frames(20);
    engine_->time().timeScale = 1;
    Frames(4);  // 2.25 s of game time
    EXPECT_EQ(Effect(once), s);
    Frames(1);  // 2.5 s
    EXPECT_EQ(Effect(once), nullptr);
    EXPECT_EQ(Pool(), std::vector<AudioSource*>{s});
    EXPECT_FALSE(s->isPlaying());

    // Another 10 s, five times the length of the looped clip: looped effects get no timed stop.
    Frames(40);
    EXPECT_TRUE(Effect(looped) && Effect(looped)->isPlaying());
}

TEST_F(AudioPlayerTest, AnEffectStoppedWhileLoadingNeverPlays) {
    AudioPlayer* p = MakePlayer();
    auto first = p->PlayEffect("a");
    AudioSource* s = Effect(first);
    // The source goes back to the pool although its load is still pending, so that load can
    // complete when the source already belongs to another effect.
    p->StopEffect(first);
    EXPECT_TRUE(p->playingEffects.empty());
    EXPECT_EQ(Pool(), std::vector<AudioSource*>{s});

    // The pooled source serves the next effect before the first load comes in.
    auto second = p->PlayEffect("b");
    EXPECT_EQ(Effect(second), s);
    AudioClip* a = Clip(30, "a");
    // The late result has to be judged by the effect it was requested for. Going by the source
    // alone would put clip a on the second effect.
    Complete("a", a);
    EXPECT_NE(s->clip(), a);
    EXPECT_FALSE(s->isPlaying());
    AudioClip* b = Clip(30, "b");
    Complete("b", b);
    EXPECT_EQ(s->clip(), b);
    EXPECT_TRUE(s->isPlaying());

    // The same through StopAllEffect.
    auto third = p->PlayEffect("c");
    AudioSource* t = Effect(third);
    p->StopAllEffect();
    Complete("c", Clip(30, "c"));
    EXPECT_FALSE(t->isPlaying());
    EXPECT_EQ(p->playingEffects.size(), 0u);
}

TEST_F(AudioPlayerTest, ATimedStopOfAnEarlierEffectLeavesTheReusedSourceAlone) {
    AudioPlayer* p = MakePlayer();
    auto first = p->PlayEffect("hit");
    Complete("hit", Clip(2.0f));
    AudioSource* s = Effect(first);
    // One second of the first effect's 2.5 s has passed when it is stopped, so its timed stop
    // would fall 1.5 s into the second effect.
    Frames(4);
    p->StopEffect(first);
    auto second = p->PlayEffect("loop", true);
    ASSERT_EQ(Effect(second), s);
    Complete("loop", Clip(30));
    // Adds 3 s, which makes 4 s since the first effect's load.
    Frames(12);  // well past the first effect's 2.5 s
    EXPECT_EQ(Effect(second), s);
    EXPECT_TRUE(s->isPlaying());
}

// One scenario for the music. completions holds indexes into requests: EarlierLoadLast asks for a,
// then b, and finishes 1 before 0, so the clip for a comes in last and must not replace b.
struct MusicCase {
    const char* name;
    std::vector<const char*> requests;     // PlayBGM keys, in call order
    std::vector<std::size_t> completions;  // request indexes, in completion order
    const char* playing;                   // the key heard at the end; null for silence
};

class AudioPlayerMusicTest : public AudioPlayerTest, public ::testing::WithParamInterface<MusicCase> {};

TEST_P(AudioPlayerMusicTest, OnlyTheLatestRequestPlaysWhateverOrderTheLoadsFinishIn) {
    const MusicCase& c = GetParam();
    AudioPlayer* p = MakePlayer();
    p->SetBgmVolume(0.4f);
    std::vector<AudioClip*> loaded;
    for (const char* key : c.requests) {
        p->PlayBGM(key);
        // The key "missing" stands for a failed load, which is reported to the player as a null
        // clip.
        loaded.push_back(std::string(key) == "missing" ? nullptr : Clip(30, key));
    }
    for (std::size_t i : c.completions) Complete(c.requests[i], loaded[i]);

    AudioSource* music = p->bgm.Get();
    EXPECT_TRUE(music->loop());
    EXPECT_FLOAT_EQ(music->volume(), 0.4f);
    if (c.playing) {
        ASSERT_NE(music->clip(), nullptr);
        EXPECT_EQ(music->clip()->Name(), c.playing);
        EXPECT_TRUE(music->isPlaying());
    } else {
        // In LatestFails the clip for a arrives but is no longer wanted, and the latest request
        // then yields null. The music stays silent and does not fall back to a.
        EXPECT_EQ(music->clip(), nullptr);
        EXPECT_FALSE(music->isPlaying());
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, AudioPlayerMusicTest,
                         ::testing::Values(MusicCase{"InOrder", {"a", "b"}, {0, 1}, "b"},
                                           MusicCase{"EarlierLoadLast", {"a", "b"}, {1, 0}, "b"},
                                           MusicCase{"BackToTheFirstKey", {"a", "b", "a"}, {2, 1, 0}, "a"},
                                           MusicCase{"LatestFails", {"a", "missing"}, {0, 1}, nullptr}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(AudioPlayerTest, VolumesAreStoredAsGivenAndReachRegisteredEffectsAtOnce) {
    AudioPlayer* p = MakePlayer();
    p->PlayBGM("music");
    auto playing = p->PlayEffect("a", true);
    Complete("a", Clip(30));
    auto loading = p->PlayEffect("b");
    auto pooled = p->PlayEffect("c");
    AudioSource* idle = Effect(pooled);
    p->StopEffect(pooled);

    // At this point one effect is playing, one is registered but still loading and one source is
    // idle in the pool. The first two take the new volume at once; the idle one keeps 1.0 until it
    // is used again.
    p->SetEffectVolume(0.5f);
    p->SetBgmVolume(0.25f);
    EXPECT_FLOAT_EQ(Effect(playing)->volume(), 0.5f);
    EXPECT_FLOAT_EQ(Effect(loading)->volume(), 0.5f);
    EXPECT_FLOAT_EQ(idle->volume(), 1.0f);
    EXPECT_FLOAT_EQ(p->bgm->volume(), 0.25f);
    // Still 0.5 once its load is in, and the pooled source takes it when it is used again.
    Complete("b", Clip(30));
    EXPECT_FLOAT_EQ(Effect(loading)->volume(), 0.5f);
    EXPECT_EQ(Effect(p->PlayEffect("d")), idle);
    EXPECT_FLOAT_EQ(idle->volume(), 0.5f);

    // The player keeps what it is given; only the source keeps to full scale.
    p->SetEffectVolume(1.5f);
    EXPECT_FLOAT_EQ(p->EffectVolume(), 1.5f);
    EXPECT_FLOAT_EQ(Effect(playing)->volume(), 1.0f);

    // Written through to the file: a store opened afresh on it reads them back.
    const auto file = prefs_->File();
    // The first store is closed before the second opens, so the values read back can only come
    // from the file.
    prefs_.reset();
    engine::Prefs other(file);
    EXPECT_FLOAT_EQ(other.GetFloat("effectVolume", 1.0f), 1.5f);
    EXPECT_FLOAT_EQ(other.GetFloat("bgmVolume", 1.0f), 0.25f);
}

TEST_F(AudioPlayerTest, QuietEffectPausesAPlayingEffectButNotALoadingOne) {
    AudioPlayer* p = MakePlayer();
    auto loading = p->PlayEffect("a");
    // Nothing is playing yet and the request is not remembered, so the effect starts as usual when
    // its load completes.
    p->QuietEffect(loading);
    Complete("a", Clip(30));
    EXPECT_TRUE(Effect(loading)->isPlaying());

    p->QuietEffect(loading);
    EXPECT_FALSE(Effect(loading)->isPlaying());
    EXPECT_TRUE(Effect(loading)->isPaused());
    p->UnQuietEffect(loading);
    EXPECT_TRUE(Effect(loading)->isPlaying());
}

TEST_F(AudioPlayerTest, AFailedEffectLoadReleasesItsNumberAndSourceAtOnce) {
    AudioPlayer* p = MakePlayer();
    engine::log::Capture cap;
    auto n = p->PlayEffect("missing");
    AudioSource* s = Effect(n);
    Complete("missing", nullptr);
    EXPECT_TRUE(p->playingEffects.empty());
    EXPECT_EQ(Pool(), std::vector<AudioSource*>{s});
    EXPECT_TRUE(cap.Contains(engine::log::Level::Warning, "missing"));
    // Repeated failures do not grow the pool.
    for (int i = 0; i < 5; ++i) {
        p->PlayEffect("missing");
        Complete("missing", nullptr);
    }
    // Six failed loads used up the numbers 1 to 6 but shared one source, which makes two with the
    // music source, and the next number is 7.
    EXPECT_EQ(SourceCount(), 2u);
    EXPECT_EQ(p->PlayEffect("next"), 7u);
}

TEST_F(AudioPlayerTest, LoadsThatCompleteAfterThePlayerIsGoneAreIgnored) {
    AudioPlayer* p = MakePlayer();
    p->PlayBGM("music");
    p->PlayEffect("a");
    engine::Destroy(go_);
    // The frame lets the destruction take effect, so both parked callbacks now belong to a player
    // that no longer exists.
    Frames(1);
    EXPECT_EQ(AudioPlayer::Instance, nullptr);
    Complete("music", Clip(30));
    Complete("a", Clip(2));
    // Runs 5 s, longer than the 2.5 s after which a 2 s effect would be stopped, so a timer
    // started by mistake would fire within the test.
    Frames(20);
}

// The development loader over the game's own sounds; keys that leave the folder are refused.
TEST_F(AudioPlayerTest, FolderLoaderPlaysTheGameSoundsAndRefusesKeysOutsideIt) {
    AudioPlayer* p = MakePlayer();
    p->clipLoader = FolderClipLoader(GAME_CONTENT_DIR);
    // The clip is checked without a frame in between: this loader calls back before PlayBGM
    // returns, so the player must cope with a completion inside its own request.
    p->PlayBGM("sound/bgm");
    ASSERT_NE(p->bgm->clip(), nullptr);
    EXPECT_EQ(p->bgm->clip()->Name(), "sound/bgm");
    EXPECT_NEAR(p->bgm->clip()->length(), 4.0f, 0.01f);
    EXPECT_TRUE(p->bgm->isPlaying());

    auto coin = p->PlayEffect("sound/coin");
    ASSERT_NE(Effect(coin), nullptr);
    EXPECT_TRUE(Effect(coin)->isPlaying());
    Frames(4);  // 1.0 s > 0.38 s + 0.5 s
    EXPECT_EQ(Effect(coin), nullptr);

    engine::log::Capture cap;
    for (const char* key :
         {"../game/sound/coin", "sound/../../game/sound/coin", "/etc/passwd", "sound/none"}) {
        SCOPED_TRACE(key);
        // The failure is also reported within the call, so the number is already released when
        // Effect looks it up.
        EXPECT_EQ(Effect(p->PlayEffect(key)), nullptr);
    }
    // Two keys climb out through .. and one is an absolute path. sound/none stays inside the
    // folder and simply has no file, so it is not counted as refused.
    EXPECT_EQ(cap.Count("refused"), 3u);
    // The source pooled after the coin sound served all four failed requests.
    EXPECT_EQ(SourceCount(), 2u);
}

}  // namespace
