// AudioPlayer: the game's looping background music and its sound effects, with the two volumes kept
// in the settings store. Every play request loads its clip by key, so music and effects start when
// their loads complete; an effect is known by the number handed out at its request. Effects play on
// a pool of sources on the player's own object that grows on demand and never shrinks.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/coroutine.h"
#include "engine/core/object.h"
#include "shell/audio/audio_clip_loader.h"

namespace engine {
class AudioSource;
}

class AudioPlayer : public engine::Behaviour {
public:
    AudioPlayer();
    ~AudioPlayer() override;

    float bgmVolume = 1.0f;     // 0..1; read from "bgmVolume" by Init
    float effectVolume = 1.0f;  // 0..1; read from "effectVolume" by Init
    std::uint32_t id = 0;       // the number of the last effect handed out
    engine::Ref<engine::AudioSource> bgm;
    // Idle effect sources, oldest first. A source is either here or in playingEffects, never both.
    std::deque<engine::Ref<engine::AudioSource>> effects;
    // Effects requested and not yet stopped, loading ones included.
    std::map<std::uint32_t, engine::Ref<engine::AudioSource>> playingEffects;
    bool init = false;
    static inline AudioPlayer* Instance = nullptr;

    // The key of the latest music request: only its load may start the music.
    std::string cacheClip;
    // Where clips come from; tests replace it.
    AudioClipLoader clipLoader = CatalogClipLoader();

    // One-time set-up; later calls do nothing. Start calls it too, for a player the boot did not init.
    void Init();

    float BgmVolume() const { return bgmVolume; }
    // Stored as given (not clamped), written to the settings store and applied to the music at once.
    void SetBgmVolume(float value);
    float EffectVolume() const { return effectVolume; }
    // Stored as given, written to the settings store and applied at once to every registered effect,
    // loading ones included; pooled sources take it when they are next used.
    void SetEffectVolume(float value);

    // Starts the looping music of `clip`. Whatever order the loads finish in, only the latest
    // request plays.
    void PlayBGM(const std::string& clip);
    // Starts an effect and returns its number at once; numbers start at 1 and are never reused. A
    // one-shot effect returns its source to the pool half a second of game time after its clip's length.
    std::uint32_t PlayEffect(const std::string& clip, bool loop = false);
    // Stops the effect now and pools its source; an unknown or finished number is ignored.
    void StopEffect(std::uint32_t effectId);
    // Stops every registered effect; the music plays on.
    void StopAllEffect();
    // Pause and resume of one registered effect; anything else is ignored.
    void QuietEffect(std::uint32_t effectId);
    void UnQuietEffect(std::uint32_t effectId);

    void Start() override;
    void OnDestroy() override;

private:
    engine::AudioSource* GetEffect();
    void Stop(std::uint32_t effectId, float delay = 0.0f);
    engine::Co StopAfter(std::uint32_t effectId, float delay);
    void Load(const std::string& key, AudioClipDone done);
    void OnEffectLoaded(std::uint32_t effectId, bool loop, const std::string& key, engine::AudioClip* clip);
};
