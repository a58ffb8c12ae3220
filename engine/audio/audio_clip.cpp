/*
 * Turns sound files or ready samples into interleaved 16-bit samples and uploads them to OpenAL on
 * demand. Load reads a whole file and hands it to Decode, where libsndfile reads the bytes through
 * the Mem callbacks; FromSamples takes samples already made. Both check channels, rate and length
 * before the constructor, which relies on that. BufferIn makes the OpenAL buffer at first use and
 * keeps it for later calls with the same context.
 */
#include "engine/audio/audio_clip.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>

#include "engine/audio/al_context.h"

namespace engine {

namespace {

// OpenAL takes a buffer's size as a signed 32-bit byte count.
constexpr std::int64_t kMaxSamples = std::numeric_limits<ALsizei>::max() / sizeof(std::int16_t);

// What the callbacks get as their user pointer. The bytes are not owned and must outlive the
// decoder's handle.
struct Memory {
    std::span<const std::byte> bytes;
    sf_count_t pos = 0;
};

sf_count_t MemLength(void* user) {
    return static_cast<sf_count_t>(static_cast<Memory*>(user)->bytes.size());
}

sf_count_t MemSeek(sf_count_t offset, int whence, void* user) {
    auto* m = static_cast<Memory*>(user);
    sf_count_t size = static_cast<sf_count_t>(m->bytes.size());
    // From the end, an offset of -10 in 100 bytes lands on 90.
    sf_count_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? size : 0;
    sf_count_t to = base + offset;
    // The position just past the last byte is allowed; a refused seek leaves the position as it
    // was.
    if (to < 0 || to > size) return -1;
    m->pos = to;
    return to;
}

sf_count_t MemRead(void* out, sf_count_t count, void* user) {
    auto* m = static_cast<Memory*>(user);
    // With 100 bytes, position 90 and 64 asked for, 10 are copied; at the end it is 0, which tells
    // the decoder the data is over.
    sf_count_t n = std::clamp<sf_count_t>(static_cast<sf_count_t>(m->bytes.size()) - m->pos, 0, count);
    if (n > 0) std::memcpy(out, m->bytes.data() + m->pos, static_cast<std::size_t>(n));
    m->pos += n;
    return n;
}

// Fills the write slot of the callback table; Decode opens for reading only.
sf_count_t MemWrite(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t MemTell(void* user) {
    return static_cast<Memory*>(user)->pos;
}

// Closes the handle on every way out of Decode, throws included.
struct SndFileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};

}  // namespace

// samples_ counts frames: 6 stereo values make 3. It reads the member pcm_, as the parameter has
// been moved from, so pcm_ must be declared before it. Channels must not be 0.
AudioClip::AudioClip(std::vector<std::int16_t> pcm, int channels, int frequency, std::string name)
    : Object(std::move(name)),
      pcm_(std::move(pcm)),
      channels_(channels),
      frequency_(frequency),
      samples_(static_cast<std::int64_t>(pcm_.size()) / channels) {}

AudioClip::~AudioClip() = default;

std::unique_ptr<AudioClip> AudioClip::FromSamples(std::vector<std::int16_t> interleaved, int channels,
                                                  int frequency, std::string name) {
    if (channels != 1 && channels != 2)
        throw AudioError(name + ": " + std::to_string(channels) + " channels (only mono and stereo play)");
    if (frequency <= 0) throw AudioError(name + ": sample rate " + std::to_string(frequency));
    // 5 values in stereo would end in half a frame.
    if (interleaved.size() % static_cast<std::size_t>(channels) != 0)
        throw AudioError(name + ": the sample count is not a whole number of frames");
    // The limit is 1073741823 values over all channels, so stereo reaches it in half the time of
    // mono.
    if (static_cast<std::int64_t>(interleaved.size()) > kMaxSamples)
        throw AudioError(name + ": too long to play");
    return std::unique_ptr<AudioClip>(
        new AudioClip(std::move(interleaved), channels, frequency, std::move(name)));
}

std::unique_ptr<AudioClip> AudioClip::Decode(std::span<const std::byte> bytes, std::string name) {
    Memory mem{bytes};
    SF_VIRTUAL_IO io{MemLength, MemSeek, MemRead, MemWrite, MemTell};
    SF_INFO info{};
    std::unique_ptr<SNDFILE, SndFileCloser> file(sf_open_virtual(&io, SFM_READ, &info, &mem));
    // A failed open leaves no handle to ask, so the error is read with null.
    if (!file) throw AudioError(name + ": " + sf_strerror(nullptr));
    if (info.channels != 1 && info.channels != 2)
        throw AudioError(name + ": " + std::to_string(info.channels) +
                         " channels (only mono and stereo play)");
    if (info.samplerate <= 0) throw AudioError(name + ": sample rate " + std::to_string(info.samplerate));
    // Lossy decoders overshoot full scale a little; without clipping those samples would wrap round
    // to the opposite sign and click.
    sf_command(file.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);

    // The header's frame count is only a hint (it may be missing or wrong in a damaged file), so the
    // samples are read in chunks up to what the decoder really gives.
    std::vector<std::int16_t> pcm;
    // An absurd count in the header reserves nothing; the vector then grows as the samples arrive.
    if (info.frames > 0 && info.frames * info.channels <= kMaxSamples)
        pcm.reserve(static_cast<std::size_t>(info.frames * info.channels));
    constexpr sf_count_t kChunkFrames = 16384;
    std::vector<std::int16_t> chunk(static_cast<std::size_t>(kChunkFrames * info.channels));
    for (;;) {
        // Counts frames, not values, hence the products with the channel count below.
        sf_count_t got = sf_readf_short(file.get(), chunk.data(), kChunkFrames);
        if (got <= 0) break;
        // Tested before the insert, so a finished clip's byte count fits the ALsizei cast in
        // BufferIn.
        if (static_cast<std::int64_t>(pcm.size()) + got * info.channels > kMaxSamples)
            throw AudioError(name + ": too long to play");
        pcm.insert(pcm.end(), chunk.begin(), chunk.begin() + got * info.channels);
    }
    // The loop ends alike at the end of the data and on a decoding error; this tells them apart,
    // and an error discards what was read.
    if (sf_error(file.get()) != SF_ERR_NO_ERROR) throw AudioError(name + ": " + sf_strerror(file.get()));
    return std::unique_ptr<AudioClip>(
        new AudioClip(std::move(pcm), info.channels, info.samplerate, std::move(name)));
}

std::unique_ptr<AudioClip> AudioClip::Load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw AudioError(file.string() + ": cannot open");
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw AudioError(file.string() + ": read failed");
    // The clip is named by the file name without folder or extension: "sounds/jump.ogg" becomes
    // "jump".
    return Decode(std::as_bytes(std::span(bytes)), file.stem().string());
}

std::shared_ptr<audio_detail::AlBuffer> AudioClip::BufferIn(
    const std::shared_ptr<audio_detail::AlContext>& ctx) const {
    if (pcm_.empty() || !ctx) return nullptr;
    // Only the last context's buffer is kept: a clip used in two contexts by turns uploads again
    // at each change.
    if (buffer_ && buffer_->context() == ctx) return buffer_;
    ctx->MakeCurrent();
    // Clears an older error, so that the check below speaks for alGenBuffers alone.
    alGetError();
    ALuint id = 0;
    alGenBuffers(1, &id);
    if (alGetError() != AL_NO_ERROR) throw AudioError(Name() + ": no OpenAL buffer available");
    // Owned before the upload, so that a throw below deletes the id.
    auto buffer = std::make_shared<audio_detail::AlBuffer>(ctx, id);
    alBufferData(id, channels_ == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, pcm_.data(),
                 static_cast<ALsizei>(pcm_.size() * sizeof(std::int16_t)), frequency_);
    if (ALenum err = alGetError(); err != AL_NO_ERROR)
        throw AudioError(Name() + ": OpenAL refused the samples (" + alGetString(err) + ")");
    // Kept only once the upload has succeeded; after a failure the next call tries again.
    buffer_ = buffer;
    return buffer_;
}

}  // namespace engine
