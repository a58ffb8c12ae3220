// The one test that listens to what comes out: OpenAL Soft's wave-file output is read back and the
// tone that was played must be in it, at its pitch and its level.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "tests/engine/audio/wav.h"

namespace {

namespace fs = std::filesystem;
using engine::AudioDevice;

TEST(WaveOutput, APlayedToneIsInTheOutputAtItsPitchAndLevel) {
    fs::path dir = fs::temp_directory_path() / ("vok-wave-" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::path out = dir / "out.wav";
    {
        auto options = AudioDevice::Options::Wave(out);
        options.frequency = 48000;
        options.channels = 1;
        options.int16Samples = true;
        AudioDevice device(options);
        ASSERT_TRUE(device.IsOpen());
        ASSERT_EQ(device.DeviceName(), "Wave File Writer");
        engine::Engine eng;
        auto* source = engine::GameObject::Create("speaker")->AddComponent<engine::AudioSource>();
        // Decoded from bytes in memory, the way bundle contents arrive.
        auto clip = engine::AudioClip::Decode(
            wavtest::Wav16(wavtest::Tone(440, 2.0, 44100, 1, 0.5), 44100, 1), "tone440");
        source->SetClip(clip.get());
        source->SetVolume(0.8f);
        source->Play();
        // The wave output mixes in real time; 0.6 s of it is plenty to measure.
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        EXPECT_TRUE(source->isPlaying());
        // Closing the device completes the file's header.
    }
    auto sound = wavtest::ReadWav(out);
    fs::remove_all(dir);
    ASSERT_TRUE(sound.has_value());
    EXPECT_EQ(sound->rate, 48000);
    EXPECT_EQ(sound->channels, 1);

    // Skip the silence before the source started and the fade at the cut; measure the middle.
    auto& x = sound->first;
    std::size_t start = 0;
    while (start < x.size() && std::fabs(x[start]) < 0.01f) ++start;
    std::size_t span = 48000 / 5;  // 0.2 s
    ASSERT_GT(x.size(), start + span + 4800) << "less than 0.3 s of sound was written";
    std::span<const float> middle(x.data() + start + 2400, span);
    EXPECT_NEAR(wavtest::PitchHz(middle, sound->rate), 440.0, 2.0);
    // A mono clip reaches a mono output at its own level, scaled by the source's volume.
    EXPECT_NEAR(wavtest::Peak(middle), 0.5f * 0.8f, 0.05f);
}

}  // namespace
