// The wave-file output, in a process of its own: the options written for OpenAL Soft reach it (the
// backend, the file, the rate, the channels and the sample type), and the file it leaves is a WAV file
// of that format. What it mixes is checked through the loopback device, which needs no real time.
#include <gtest/gtest.h>

#include <span>
#include <stdexcept>
#include <vector>

#include "engine/audio/audio_device.h"
#include "tests/engine/audio/wav.h"
#include "tests/support/temp_dir.h"

namespace {

using engine::AudioDevice;

TEST(WaveOutput, TheOptionsReachTheBackendAndTheFileHasTheirFormat) {
    testing_support::TempDir dir("wave");
    const auto out = dir / "out.wav";
    {
        auto options = AudioDevice::Options::Wave(out);
        options.frequency = 48000;
        options.channels = 1;
        options.int16Samples = true;
        AudioDevice device(options);
        ASSERT_TRUE(device.IsOpen());
        ASSERT_EQ(device.DeviceName(), "Wave File Writer");
        // Only a loopback device renders on demand.
        std::vector<float> samples(16);
        EXPECT_THROW(device.RenderSamples(samples), std::logic_error);
        EXPECT_EQ(device.channels(), 0);
        // Closing the device completes the file's header.
    }
    auto sound = wavtest::ReadWav(out);
    ASSERT_TRUE(sound.has_value()) << "not a 16-bit or float WAV file";
    EXPECT_EQ(sound->rate, 48000);
    EXPECT_EQ(sound->channels, 1);
    EXPECT_EQ(sound->bits, 16);
}

}  // namespace
