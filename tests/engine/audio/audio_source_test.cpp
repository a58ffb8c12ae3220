/*
 * Checks playback on audio sources: their play, pause and stop states, looping, volume, and what
 * survives when a clip, device or component goes away. Each test gets a loopback device, an engine
 * and one game object, adds sources to that object, and moves playback on by rendering samples. No
 * real time or sound hardware is involved, so positions can be compared with the seconds rendered.
 */
#include "engine/audio/audio_source.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_device.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "tests/engine/audio/wav.h"

namespace {

using engine::AudioClip;
using engine::AudioDevice;
using engine::AudioSource;

// The 5 s clips in the tests are longer than what is rendered from them, so none of them runs out
// by chance.
std::unique_ptr<AudioClip> ToneClip(double seconds, const char* name = "tone") {
    return AudioClip::FromSamples(wavtest::Tone(440, seconds, 22050, 1, 0.5), 1, 22050, name);
}

constexpr int kRate = 22050;

// The mixer runs only when the test renders: time passes for the sources exactly as far as it says.
class AudioSourceTest : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so the tests can rely on an open
    // device that is also the current one.
    void SetUp() override {
        device_ = std::make_unique<AudioDevice>(AudioDevice::Options::Loopback(kRate, 1));
        ASSERT_TRUE(device_->IsOpen());
        ASSERT_EQ(device_->DeviceName(), "Loopback");
        ASSERT_EQ(AudioDevice::Current(), device_.get());
        go_ = engine::GameObject::Create("speaker");
    }
    AudioSource* NewSource() { return go_->AddComponent<AudioSource>(); }
    void Render(double seconds) {
        // One float per frame is enough because the device is opened with one channel; 0.5 s gives
        // 11025. The rendered sound is thrown away, as only the passing of time matters. It needs
        // device_, so it cannot be called after a test resets it.
        std::vector<float> out(static_cast<std::size_t>(seconds * kRate));
        device_->RenderSamples(out);
    }

    // Members are destroyed in reverse order, so the engine goes before the device unless a test
    // drops the device earlier.
    std::unique_ptr<AudioDevice> device_;
    engine::Engine engine_;
    engine::GameObject* go_ = nullptr;
};

TEST_F(AudioSourceTest, PlayPauseUnPauseStop) {
    auto clip = ToneClip(5.0);
    AudioSource* s = NewSource();
    s->SetClip(clip.get());
    EXPECT_EQ(s->clip(), clip.get());
    EXPECT_FALSE(s->isPlaying());

    s->Play();
    EXPECT_TRUE(s->isPlaying());
    Render(0.5);
    EXPECT_NEAR(s->time(), 0.5f, 0.01f);

    s->Pause();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(s->isPaused());
    float held = s->time();
    Render(0.5);
    // Compared without a wide tolerance, because a paused source must not move at all during the
    // half second rendered.
    EXPECT_FLOAT_EQ(s->time(), held);

    s->UnPause();
    EXPECT_TRUE(s->isPlaying());
    Render(0.25);
    EXPECT_NEAR(s->time(), held + 0.25f, 0.01f) << "goes on from where it was held";

    s->Stop();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_FALSE(s->isPaused());
    // Stop also rewinds, which sets it apart from Pause.
    EXPECT_EQ(s->time(), 0.0f);
}

// A pause that comes before anything plays must not hold back a later Play, and a resume must not
// start a stopped source.
TEST_F(AudioSourceTest, PauseAndUnPauseOnlyActOnTheirOwnState) {
    auto clip = ToneClip(5.0);
    AudioSource* s = NewSource();
    // Comes before there is a clip or anything playing, so it must leave no mark on the source.
    s->Pause();
    s->SetClip(clip.get());
    s->Play();
    EXPECT_TRUE(s->isPlaying());

    s->Stop();
    s->UnPause();
    EXPECT_FALSE(s->isPlaying());

    // Play after a pause starts over rather than continuing.
    s->Play();
    Render(0.1);
    // The position has to be clearly past 0.05 first, or the last check could not tell a restart
    // from a continuation.
    ASSERT_GT(s->time(), 0.05f);
    s->Pause();
    s->Play();
    EXPECT_TRUE(s->isPlaying());
    EXPECT_LT(s->time(), 0.05f);
}

TEST_F(AudioSourceTest, NothingPlaysWithoutSamples) {
    // A clip with no samples is valid and 0 s long. Playing it must do the same as playing with no
    // clip at all.
    auto empty = AudioClip::FromSamples({}, 1, 22050, "empty");
    AudioSource* s = NewSource();
    s->Play();
    EXPECT_FALSE(s->isPlaying());
    s->SetClip(empty.get());
    s->Play();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(empty->length(), 0.0f);
}

TEST_F(AudioSourceTest, ChangingTheClipStopsTheOldOne) {
    auto a = ToneClip(5.0, "a");
    auto b = ToneClip(5.0, "b");
    AudioSource* s = NewSource();
    s->SetClip(a.get());
    s->Play();
    // A new clip stops the old one but does not start by itself; that takes another Play.
    s->SetClip(b.get());
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->clip(), b.get());
    s->Play();
    EXPECT_TRUE(s->isPlaying());
}

TEST_F(AudioSourceTest, AShortClipEndsOnItsOwnUnlessLooped) {
    auto clip = ToneClip(0.05);
    AudioSource* once = NewSource();
    AudioSource* looped = NewSource();
    once->SetClip(clip.get());
    looped->SetClip(clip.get());
    looped->SetLoop(true);
    EXPECT_TRUE(looped->loop());
    once->Play();
    looped->Play();
    // The renders add up to 0.04 and then 0.06 s, just before and just after the end of the 0.05 s
    // clip. The single source stops through rendering alone, with no engine step. The last 0.5 s
    // takes the looped one round about ten times.
    Render(0.04);
    EXPECT_TRUE(once->isPlaying());
    Render(0.02);
    EXPECT_FALSE(once->isPlaying());
    Render(0.5);
    EXPECT_TRUE(looped->isPlaying());
    EXPECT_LT(looped->time(), 0.05f) << "a looped clip starts over";
}

TEST_F(AudioSourceTest, VolumeIsKeptWithinFullScale) {
    AudioSource* s = NewSource();
    EXPECT_EQ(s->volume(), 1.0f);
    // Values outside 0 to 1 go to the nearer end. NaN compares false with everything and can slip
    // through a plain clamp, so it has its own case and must give 0.
    for (auto [in, out] : {std::pair{0.5f, 0.5f}, {1.5f, 1.0f}, {-0.2f, 0.0f}, {std::nanf(""), 0.0f}}) {
        s->SetVolume(in);
        EXPECT_EQ(s->volume(), out) << in;
    }
}

// The samples stay with the source while it holds them: the asset may go first, and so may the device.
TEST_F(AudioSourceTest, SourceOutlivesItsClipAndTheDevice) {
    auto clip = ToneClip(5.0);
    AudioSource* s = NewSource();
    s->SetClip(clip.get());
    s->Play();
    clip.reset();
    // The source no longer names the clip once the asset is gone, yet it goes on playing from the
    // samples it holds.
    EXPECT_EQ(s->clip(), nullptr);
    EXPECT_TRUE(s->isPlaying());

    device_.reset();
    EXPECT_EQ(AudioDevice::Current(), nullptr);
    // Losing the device does not change the source's state, and Stop must still work afterwards.
    EXPECT_TRUE(s->isPlaying());
    s->Stop();

    // Made with no device open: every call is accepted and nothing plays.
    auto again = ToneClip(1.0);
    AudioSource* silent = NewSource();
    silent->SetClip(again.get());
    silent->SetLoop(true);
    silent->SetVolume(0.5f);
    silent->Play();
    // Without a device only Play has no effect; the clip and the volume are kept and can be read
    // back.
    EXPECT_FALSE(silent->isPlaying());
    EXPECT_EQ(silent->clip(), again.get());
    EXPECT_EQ(silent->volume(), 0.5f);
}

TEST_F(AudioSourceTest, DestroyingAPlayingComponentReleasesItOnce) {
    auto clip = ToneClip(5.0);
    AudioSource* s = NewSource();
    s->SetClip(clip.get());
    s->Play();
    engine::Destroy(s);
    // The step after Destroy gives the engine its chance to remove the component. From then on s
    // points to nothing, so the check asks the game object instead.
    engine_.Step(0.016f);
    EXPECT_EQ(go_->GetComponent<AudioSource>(), nullptr);
}

}  // namespace
