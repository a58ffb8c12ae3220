/*
 * Checks how sound data becomes a clip, whether it comes from bytes in memory, a file or samples
 * made in code. The decoding test runs once per entry of a table and compares format, length,
 * pitch and peak with known values, so a clip with the right header but the wrong sound still
 * fails. The other tests cover input that must be refused with an AudioError, and the name a
 * loaded file gets.
 */
#include "engine/audio/audio_clip.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/core/object.h"
#include "tests/engine/audio/wav.h"

namespace {

using engine::AudioClip;
using engine::AudioError;

std::vector<std::byte> FileBytes(const std::string& name) {
    // AUDIO_TEST_DATA must be defined by the build as a string holding the data directory.
    return wavtest::FileBytes(std::string(AUDIO_TEST_DATA) + "/" + name);
}

struct Decoded {
    const char* name;
    // A function and not the bytes themselves, so the sound is made or read only when its test
    // runs.
    std::function<std::vector<std::byte>()> bytes;
    int channels;
    int frequency;
    float length;
    double hz;
    float peak;
};

class ClipDecodeTest : public ::testing::TestWithParam<Decoded> {};

TEST_P(ClipDecodeTest, DecodesFromMemoryWithLengthAndTheRightSound) {
    const Decoded& d = GetParam();
    auto clip = AudioClip::Decode(d.bytes(), d.name);
    EXPECT_EQ(clip->Name(), d.name);
    EXPECT_EQ(clip->channels(), d.channels);
    EXPECT_EQ(clip->frequency(), d.frequency);
    EXPECT_NEAR(clip->length(), d.length, 1e-3);
    // samples() counts frames, not single values: 0.25 s at 48000 Hz is 12000 frames, and in
    // stereo 24000 values.
    EXPECT_EQ(clip->data().size(), static_cast<std::size_t>(clip->samples() * clip->channels()));
    auto first = wavtest::ToFloat(clip->data(), clip->channels());
    EXPECT_NEAR(wavtest::PitchHz(first, clip->frequency()), d.hz, d.hz * 0.01);
    EXPECT_NEAR(wavtest::Peak(first), d.peak, 0.03);
}

// The last argument turns each name into part of the test's name, so names must be unique and use
// only letters, digits and underscores. For the ogg file, a gain of -6 dB is a factor of about
// 0.5, hence its peak.
INSTANTIATE_TEST_SUITE_P(
    Formats, ClipDecodeTest,
    ::testing::Values(
        Decoded{"wav_mono", [] { return wavtest::Wav16(wavtest::Tone(440, 1.0, 44100, 1, 0.5), 44100, 1); },
                1, 44100, 1.0f, 440, 0.5f},
        Decoded{"wav_stereo",
                [] { return wavtest::Wav16(wavtest::Tone(1000, 0.25, 48000, 2, 0.8), 48000, 2); }, 2, 48000,
                0.25f, 1000, 0.8f},
        // Made with: sox -n -r 22050 -c 1 tone660.ogg synth 0.5 sine 660 gain -6
        Decoded{"ogg_vorbis", [] { return FileBytes("tone660.ogg"); }, 1, 22050, 0.5f, 660, 0.5f}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(ClipDecode, RejectsWhatIsNotPlayableSound) {
    auto wav = wavtest::Wav16(wavtest::Tone(440, 0.1, 8000, 1, 0.5), 8000, 1);
    // A well-formed file apart from its channel count, so that count alone is the reason to refuse
    // it.
    auto threeChannels = wavtest::Wav16(wavtest::Tone(440, 0.1, 8000, 3, 0.5), 8000, 3);
    std::vector<std::byte> garbage(4000, std::byte{0x5a});
    struct Case {
        const char* name;
        std::vector<std::byte> bytes;
    } cases[] = {
        {"empty", {}},
        {"garbage", garbage},
        {"cut_header", {wav.begin(), wav.begin() + 20}},
        {"three_channels", threeChannels},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            AudioClip::Decode(c.bytes, c.name);
            ADD_FAILURE() << "decoded";
        } catch (const AudioError& e) {
            EXPECT_NE(std::string(e.what()).find(c.name), std::string::npos) << e.what();
        }
    }
}

TEST(ClipDecode, LoadsAFileUnderItsStemAndReportsAMissingOne) {
    auto clip = AudioClip::Load(std::string(AUDIO_TEST_DATA) + "/tone660.ogg");
    EXPECT_EQ(clip->Name(), "tone660");
    EXPECT_NEAR(clip->length(), 0.5f, 1e-3);
    EXPECT_THROW(AudioClip::Load(std::string(AUDIO_TEST_DATA) + "/missing.ogg"), AudioError);
}

TEST(ClipDecode, SamplesMadeInCodeMustFormWholeFrames) {
    // 8000 values in two channels are 4000 frames, which last 0.5 s at 8000 Hz.
    EXPECT_NEAR(AudioClip::FromSamples(std::vector<std::int16_t>(8000), 2, 8000, "ok")->length(), 0.5f, 1e-6);
    // Three values leave half a stereo frame over. The next case divides evenly, so it fails on
    // its three channels, and the last one on a rate of 0.
    EXPECT_THROW(AudioClip::FromSamples(std::vector<std::int16_t>(3), 2, 8000, "odd"), AudioError);
    EXPECT_THROW(AudioClip::FromSamples(std::vector<std::int16_t>(6), 3, 8000, "three"), AudioError);
    EXPECT_THROW(AudioClip::FromSamples(std::vector<std::int16_t>(6), 1, 0, "no_rate"), AudioError);
}

}  // namespace
