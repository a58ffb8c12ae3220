// AudioSource: a component that plays one clip, heard without position (a 2D sound). Playback runs
// in real time on the mixer; isPlaying() reads the mixer's state, so a non-looping clip stops being
// "playing" on its own once it has played to its end.
#pragma once

#include <memory>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine {

class AudioClip;
namespace audio_detail {
class AlBuffer;
class AlContext;
}  // namespace audio_detail

class AudioSource final : public Component {
public:
    // Made in the current audio device; with none open, the source accepts every call and stays silent.
    AudioSource();
    ~AudioSource() override;

    AudioClip* clip() const { return clip_.Get(); }
    // Stops the source first: OpenAL does not swap the buffer of a playing source.
    void SetClip(AudioClip* clip);
    bool loop() const { return loop_; }
    void SetLoop(bool on);
    float volume() const { return volume_; }
    // Clamped to 0..1 (NaN reads as 0), as the mixer cannot amplify past full scale.
    void SetVolume(float v);

    // Plays the clip from its start (restarting it when it is already playing). Without a clip the
    // source plays nothing.
    void Play();
    // Holds the playback where it is; only a playing source pauses.
    void Pause();
    // Continues a paused source from where it was held; any other state is left alone.
    void UnPause();
    // Stops and rewinds.
    void Stop();

    bool isPlaying() const;
    bool isPaused() const;
    // Seconds into the clip.
    float time() const;

    void OnDestroy() override { Release(); }

private:
    void Release();

    std::shared_ptr<audio_detail::AlContext> ctx_;
    unsigned source_ = 0;
    Ref<AudioClip> clip_;
    // Keeps the samples alive while the source holds them, even if the clip asset goes first.
    std::shared_ptr<audio_detail::AlBuffer> buffer_;
    bool loop_ = false;
    float volume_ = 1.0f;
};

}  // namespace engine
