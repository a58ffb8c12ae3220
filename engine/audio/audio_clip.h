// AudioClip: a sound decoded to 16-bit PCM, as an engine asset. Decoding needs no audio device (the
// asset catalog may decode on a worker thread); the samples reach OpenAL when a source first uses
// the clip.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/audio/audio_error.h"
#include "engine/core/object.h"

namespace engine {

namespace audio_detail {
class AlBuffer;
class AlContext;
}  // namespace audio_detail

class AudioClip final : public Object {
public:
    // Decodes a whole sound file held in memory: WAV, Ogg Vorbis, and the other formats libsndfile
    // reads. Mono and stereo only. Throws AudioError with the decoder's reason.
    static std::unique_ptr<AudioClip> Decode(std::span<const std::byte> bytes, std::string name);
    // The same from a file; the clip is named after the file's stem.
    static std::unique_ptr<AudioClip> Load(const std::filesystem::path& file);
    // A clip from interleaved samples made in code. Throws AudioError on an impossible layout.
    static std::unique_ptr<AudioClip> FromSamples(std::vector<std::int16_t> interleaved, int channels,
                                                  int frequency, std::string name);

    ~AudioClip() override;

    // Duration in seconds.
    float length() const { return static_cast<float>(static_cast<double>(samples_) / frequency_); }
    // Sample frames (samples per channel).
    std::int64_t samples() const { return samples_; }
    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    // Interleaved 16-bit samples, samples() * channels() of them.
    std::span<const std::int16_t> data() const { return pcm_; }

private:
    friend class AudioSource;
    AudioClip(std::vector<std::int16_t> pcm, int channels, int frequency, std::string name);
    // The samples in `ctx`, uploaded at the first call for that context. Null for an empty clip.
    std::shared_ptr<audio_detail::AlBuffer> BufferIn(
        const std::shared_ptr<audio_detail::AlContext>& ctx) const;

    std::vector<std::int16_t> pcm_;
    int channels_;
    int frequency_;
    std::int64_t samples_;
    mutable std::shared_ptr<audio_detail::AlBuffer> buffer_;
};

}  // namespace engine
