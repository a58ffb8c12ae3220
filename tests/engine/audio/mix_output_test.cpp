// What comes out of the mixer, rendered through the loopback device: a played tone is in the output at
// its pitch and level, whatever rate the clip was made at, and the mix adds what plays together.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "tests/engine/audio/wav.h"

namespace {

using engine::AudioClip;
using engine::AudioDevice;
using engine::AudioSource;

constexpr int kRate = 48000;

struct Tone {
    const char* name;
    std::function<std::vector<std::byte>()> bytes;
    double hz;
    float peak;    // of the clip, 0..1 of full scale
    float volume;  // of the source
};

void PrintTo(const Tone& t, std::ostream* os) {
    *os << t.name;
}

class MixOutputTest : public ::testing::TestWithParam<Tone> {};

TEST_P(MixOutputTest, APlayedToneIsInTheOutputAtItsPitchAndLevel) {
    const Tone& t = GetParam();
    AudioDevice device(AudioDevice::Options::Loopback(kRate, 1));
    ASSERT_TRUE(device.IsOpen());
    engine::Engine eng;
    auto* source = engine::GameObject::Create("speaker")->AddComponent<AudioSource>();
    // Decoded from bytes in memory, the way bundle contents arrive.
    auto clip = AudioClip::Decode(t.bytes(), t.name);
    source->SetClip(clip.get());
    source->SetVolume(t.volume);
    source->Play();

    std::vector<float> out(kRate * 3 / 10);  // 0.3 s
    device.RenderSamples(out);
    EXPECT_TRUE(source->isPlaying());
    // Past the start, where the mixer fades the source in.
    std::span<const float> middle = std::span<const float>(out).subspan(kRate / 20, kRate / 5);
    EXPECT_NEAR(wavtest::PitchHz(middle, kRate), t.hz, 1.0);
    // A mono clip reaches a mono output at its own level, scaled by the source's volume.
    EXPECT_NEAR(wavtest::Peak(middle), t.peak * t.volume, 0.03f);
}

INSTANTIATE_TEST_SUITE_P(
    Clips, MixOutputTest,
    ::testing::Values(Tone{"wav_440_at_44100",
                           [] { return wavtest::Wav16(wavtest::Tone(440, 2.0, 44100, 1, 0.5), 44100, 1); },
                           440, 0.5f, 0.8f},
                      // Made with: sox -n -r 22050 -c 1 tone660.ogg synth 0.5 sine 660 gain -6
                      Tone{"ogg_660_at_22050",
                           [] { return wavtest::FileBytes(std::string(AUDIO_TEST_DATA) + "/tone660.ogg"); },
                           660, 0.5f, 1.0f}),
    [](const auto& test) { return std::string(test.param.name); });

// Two sources at once are summed, and one that is stopped, paused or silenced adds nothing.
TEST(MixOutput, PlayingSourcesAreSummedAndTheOthersAddNothing) {
    AudioDevice device(AudioDevice::Options::Loopback(kRate, 1));
    ASSERT_TRUE(device.IsOpen());
    engine::Engine eng;
    auto* go = engine::GameObject::Create("speakers");
    auto clip = AudioClip::FromSamples(wavtest::Tone(440, 1.0, kRate, 1, 0.25), 1, kRate, "tone");
    auto* a = go->AddComponent<AudioSource>();
    auto* b = go->AddComponent<AudioSource>();
    a->SetClip(clip.get());
    b->SetClip(clip.get());
    std::vector<float> out(kRate / 10);
    // The peak of the next 0.1 s, past the first 40 ms, in which the mixer ramps a changed gain.
    auto peak = [&] {
        device.RenderSamples(out);
        return wavtest::Peak(std::span<const float>(out).subspan(kRate / 25));
    };

    a->Play();
    b->Play();
    EXPECT_NEAR(peak(), 0.5f, 0.03f) << "the same tone twice, in phase";
    b->Pause();
    EXPECT_NEAR(peak(), 0.25f, 0.03f);
    b->SetVolume(0);
    b->UnPause();
    EXPECT_NEAR(peak(), 0.25f, 0.03f);
    a->Stop();
    b->Stop();
    EXPECT_EQ(peak(), 0.0f);
}

// Stereo output carries a sound on both channels, frame by frame; a buffer that is not whole frames is
// refused rather than mixed short.
TEST(MixOutput, StereoOutputCarriesTheSoundOnBothChannels) {
    AudioDevice device(AudioDevice::Options::Loopback(kRate));
    ASSERT_EQ(device.channels(), 2);
    engine::Engine eng;
    auto clip = AudioClip::FromSamples(wavtest::Tone(440, 1.0, kRate, 1, 0.5), 1, kRate, "tone");
    auto* s = engine::GameObject::Create("speaker")->AddComponent<AudioSource>();
    s->SetClip(clip.get());
    s->Play();
    std::vector<float> out(2 * kRate / 10);
    device.RenderSamples(out);
    EXPECT_NEAR(s->time(), 0.1f, 0.001f) << "a frame is one sample of each channel";
    std::vector<float> left, right;
    for (std::size_t i = 2 * (kRate / 50); i < out.size(); i += 2) {
        left.push_back(out[i]);
        right.push_back(out[i + 1]);
    }
    for (const auto* channel : {&left, &right}) {
        EXPECT_NEAR(wavtest::PitchHz(*channel, kRate), 440.0, 1.0);
        EXPECT_GT(wavtest::Peak(*channel), 0.2f);
    }

    std::vector<float> odd(3);
    EXPECT_THROW(device.RenderSamples(odd), std::logic_error);
}

}  // namespace
