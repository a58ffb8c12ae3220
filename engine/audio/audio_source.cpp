/*
 * Drives one OpenAL source for one clip. A nonzero source_ means that the source exists and ctx_
 * is set; with zero, the setters only remember their values and the playback calls do nothing.
 * Methods make ctx_ current before their own OpenAL calls, which act on whichever context is
 * current. Only the constructor creates a source, so after Release the object stays silent for
 * good.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/al_context.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_device.h"
#include "engine/core/log.h"

namespace engine {

AudioSource::AudioSource() {
    AudioDevice* device = AudioDevice::Current();
    if (!device || !device->IsOpen()) return;
    ctx_ = device->context();
    ctx_->MakeCurrent();
    // Clears an error left by earlier calls, so that the check below judges alGenSources alone.
    alGetError();
    ALuint id = 0;
    alGenSources(1, &id);
    if (alGetError() != AL_NO_ERROR) {
        // The mixer has a fixed number of voices; past it a source is silent rather than an error.
        log::Warning("Audio: no more OpenAL sources; this audio source stays silent");
        // A silent source has no use for the context and should not keep it open.
        ctx_.reset();
        return;
    }
    source_ = id;
    // Heard at the listener whatever the object's place: the game's sounds are not positional.
    alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source_, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(source_, AL_ROLLOFF_FACTOR, 0.0f);
}

AudioSource::~AudioSource() {
    Release();
}

// Runs from OnDestroy and again from the destructor; the second call finds source_ at 0 and
// returns.
void AudioSource::Release() {
    if (!source_) return;
    ctx_->MakeCurrent();
    alSourceStop(source_);
    // The buffer is detached before it may be deleted: OpenAL refuses to delete a buffer in use.
    alSourcei(source_, AL_BUFFER, 0);
    alDeleteSources(1, &source_);
    source_ = 0;
    buffer_.reset();
    ctx_.reset();
}

void AudioSource::SetClip(AudioClip* clip) {
    // Remembered even without a source, so clip() answers the same on a silent one.
    clip_ = Ref<AudioClip>(clip);
    if (!source_) return;
    std::shared_ptr<audio_detail::AlBuffer> buffer;
    if (clip) {
        try {
            buffer = clip->BufferIn(ctx_);
        } catch (const AudioError& e) {
            // The buffer stays null after a failed upload: the source is emptied below and Play
            // starts nothing.
            log::Error(std::string("Audio: ") + e.what());
        }
    }
    ctx_->MakeCurrent();
    alSourceStop(source_);
    alSourcei(source_, AL_BUFFER, buffer ? static_cast<ALint>(buffer->id()) : 0);
    // The old buffer is let go only now that the source no longer uses it; this may be its last
    // reference.
    buffer_ = std::move(buffer);
}

void AudioSource::SetLoop(bool on) {
    loop_ = on;
    if (!source_) return;
    ctx_->MakeCurrent();
    alSourcei(source_, AL_LOOPING, on ? AL_TRUE : AL_FALSE);
}

void AudioSource::SetVolume(float v) {
    // NaN is tested first because std::clamp would pass it through. 1.5 becomes 1 and -0.2 becomes
    // 0.
    volume_ = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
    if (!source_) return;
    ctx_->MakeCurrent();
    alSourcef(source_, AL_GAIN, volume_);
}

void AudioSource::Play() {
    if (!source_) return;
    ctx_->MakeCurrent();
    // Rewinding first makes a paused source start over as well, not continue.
    alSourceRewind(source_);
    if (buffer_) alSourcePlay(source_);
}

void AudioSource::Pause() {
    if (!source_) return;
    ctx_->MakeCurrent();
    ALint state = AL_INITIAL;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) alSourcePause(source_);
}

void AudioSource::UnPause() {
    if (!source_) return;
    ctx_->MakeCurrent();
    ALint state = AL_INITIAL;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    // alSourcePlay resumes a paused source but restarts a playing one and starts a stopped one,
    // hence the check.
    if (state == AL_PAUSED) alSourcePlay(source_);
}

void AudioSource::Stop() {
    if (!source_) return;
    ctx_->MakeCurrent();
    alSourceStop(source_);
    // Stopping leaves the state at AL_STOPPED; rewinding returns it to AL_INITIAL.
    alSourceRewind(source_);
}

bool AudioSource::isPlaying() const {
    if (!source_) return false;
    ctx_->MakeCurrent();
    ALint state = AL_INITIAL;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

bool AudioSource::isPaused() const {
    if (!source_) return false;
    ctx_->MakeCurrent();
    ALint state = AL_INITIAL;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    return state == AL_PAUSED;
}

float AudioSource::time() const {
    if (!source_) return 0.0f;
    ctx_->MakeCurrent();
    ALfloat seconds = 0;
    alGetSourcef(source_, AL_SEC_OFFSET, &seconds);
    return seconds;
}

}  // namespace engine
